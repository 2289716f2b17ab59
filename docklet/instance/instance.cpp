/*
 * Passes an instance's window, settings, message total and icon state to the renderer, stops the
 * animation timer once a pass has ended, and wipes the account passwords on destruction.
 */
#include "instance.h"

DockletInstance::~DockletInstance() {
  // SecureZeroMemory is used because the compiler may drop a plain memset on memory about to be
  // freed.
  for (MailAccount& account : accounts) SecureZeroMemory(account.password, sizeof account.password);
}

void ComposeStaticIcon(DockletInstance& instance) {
  render::ComposeStaticIcon(instance.hwndDocklet, instance.settings, TotalMessageCount(instance.accounts),
                            instance.icon);
}

void ComposeAnimationFrame(DockletInstance& instance) {
  if (render::ComposeAnimationFrame(instance.hwndDocklet, instance.settings, TotalMessageCount(instance.accounts),
                                    instance.icon) == render::AnimationTick::kPassEnded)
    KillTimer(instance.hwndDocklet, kAnimationTimerId);
}
