#include "instance.h"

#include "dpapi_protector.h"
#include "profile_store.h"
#include "settings_file.h"

namespace {

void WipeText(std::string& secret) {
  if (!secret.empty()) SecureZeroMemory(&secret[0], secret.size());
}

}  // namespace

DockletInstance::~DockletInstance() {
  for (MailAccount& account : accounts) {
    SecureZeroMemory(account.password, sizeof account.password);
    WipeText(account.refreshToken);
    WipeText(account.accessToken);
    WipeText(account.signInClientSecret);
  }
}

void StoreSettingsNow(const DockletInstance& instance) {
  if (instance.settingsFile.empty() || instance.settingsSection.empty()) return;
  ProfileStore store(instance.settingsFile.c_str(), instance.settingsSection.c_str());
  DpapiProtector protector;
  WriteSettings(store, protector, instance.settings, instance.labels, instance.accounts);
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
