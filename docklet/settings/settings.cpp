#include "settings.h"

#include <cstring>

void CopyText(char* destination, std::size_t destinationSize, const char* source) {
  if (destinationSize == 0) return;
  std::size_t length = source ? strnlen(source, destinationSize - 1) : 0;
  if (length) std::memmove(destination, source, length);
  destination[length] = '\0';
}

DockletSettings DefaultSettings() {
  DockletSettings s{};
  s.attention = true;
  s.animation = true;
  s.sound = false;
  s.emailViewer = true;
  s.launchApp = false;
  s.animationDelay = 50;
  s.animateOnce = false;
  s.vAlign = 0;
  s.hAlign = 0;
  CopyText(s.fontName, "Arial");
  s.textSize = 32;
  s.shadow = 1;
  s.red = 255;
  s.green = 0;
  s.blue = 0;
  s.alpha = 255;
  s.useCoords = false;
  return s;
}

LabelSet DefaultLabels() {
  LabelSet labels{};
  CopyText(labels.noNewMail, "no new e-mails");
  CopyText(labels.newMail, "{new} new e-mails");
  CopyText(labels.checking, "Checking for new e-mails...");
  return labels;
}

MailAccount NewMailAccount(uint32_t accountId) {
  MailAccount account{};
  account.accountId = accountId;
  account.port = kNewAccountPort;
  return account;
}
