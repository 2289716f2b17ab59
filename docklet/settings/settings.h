// The settings fields of a docklet instance, its label templates and its mail accounts: plain records
// with fixed-size buffers, as they live in memory and in the dock's settings file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kPathSize = 260;    // 259 characters and the terminator
constexpr std::size_t kFieldSize = 1024;  // account fields and label templates: 1023 characters
constexpr std::size_t kHeaderListSize = 32000;
constexpr int32_t kNewAccountPort = 110;     // an account made in the accounts dialog
constexpr int32_t kMissingPortKeyPort = 31;  // an account whose MailPort key is missing from the file

struct LabelSet {
  char noNewMail[kFieldSize];
  char newMail[kFieldSize];
  char checking[kFieldSize];
  bool operator==(const LabelSet&) const = default;
};

struct MailAccount {
  // Identifies the account for as long as it lives in memory (never stored), so that a check result
  // reaches the account it was asked for even when the list changed meanwhile.
  uint32_t accountId;
  char name[kFieldSize];
  char host[kFieldSize];
  char username[kFieldSize];
  char password[kFieldSize];
  int32_t port;
  int32_t messageCount;
  char headerList[kHeaderListSize];
  // The identity of each stored line's message, as the mail library named it at the last check (empty
  // when it names none). Never stored in the settings.
  std::vector<std::string> messageIds;
  // The password's protected form as the settings file held it for this account (empty when it held
  // none or another form), written back when the password can't be protected at the next save.
  std::string storedPassword;
  // Sign-in with the provider (OAuth 2.0) instead of a password: the provider's issuer (empty: the
  // provider table picks it by host), the application registration the account signs in with (client
  // id and, where the provider needs one, secret), the scope when not the provider's own, and the
  // refresh token; signed in when that is set. Secrets are stored protected, as passwords are, and
  // each keeps the protected form the file held, as `storedPassword` does.
  char signInIssuer[kFieldSize];
  char signInClientId[kFieldSize];
  char signInScope[kFieldSize];
  std::string signInClientSecret;
  std::string refreshToken;
  std::string storedClientSecret;
  std::string storedRefreshToken;
  bool SignedIn() const { return !refreshToken.empty(); }
  // A signed-in account's access token and when it ends (seconds on the workers' clock), as the last
  // worker that used it brought it back; never stored. Empty until a worker fetched one.
  std::string accessToken;
  long long accessTokenExpiresAt = 0;
  // The provider refused the refresh token: the label says sign-in is needed, and the account is not
  // asked (no refresh, no check) until it signs in again. Never stored, so a docklet made afresh tries
  // once more.
  bool signInNeeded = false;
  // The last check of this account failed: the label names it until a check of it succeeds (or its
  // server or login changes), also while checks of other accounts come and go. Never stored.
  bool lastCheckFailed = false;
  bool operator==(const MailAccount&) const = default;
};

struct DockletSettings {
  bool attention;
  bool animation;
  bool sound;
  bool emailViewer;
  bool launchApp;
  char animationFile[kPathSize];
  int32_t animationDelay;
  bool animateOnce;
  char soundFile[kPathSize];
  char appToStart[kPathSize];
  char appParams[kPathSize];
  char imageNoMail[kPathSize];
  char imageNewMail[kPathSize];
  int32_t vAlign;
  int32_t hAlign;
  char fontName[kPathSize];
  int32_t textSize;
  int32_t shadow;
  int32_t red;
  int32_t green;
  int32_t blue;
  int32_t alpha;
  bool useCoords;
  int32_t xCoord;
  int32_t yCoord;
  int32_t previewerLeft;
  int32_t previewerTop;
  int32_t previewerWidth;
  int32_t previewerHeight;
  bool operator==(const DockletSettings&) const = default;
};

// Defaults of a new instance: animation and the previewer on, attention on, sound and launching off,
// the red outlined count centred in Arial 32. Image paths are empty here; creation builds them from
// the docklet's folder.
DockletSettings DefaultSettings();
LabelSet DefaultLabels();
// A fresh account: empty texts, port 110, no messages. `accountId` is the caller's to assign.
MailAccount NewMailAccount(uint32_t accountId);

// The signed 32-bit sum of the accounts' message counts (wrapping, as 32-bit arithmetic does).
int32_t TotalMessageCount(const std::vector<MailAccount>& accounts);

// Copies text into a fixed buffer, cutting it to fit and always terminating it.
void CopyText(char* destination, std::size_t destinationSize, const char* source);
template <std::size_t N>
void CopyText(char (&destination)[N], const char* source) {
  CopyText(destination, N, source);
}

// The NUL-terminated strings back to back in `buffer` (a stored account's lines, a check's
// identities), at most `maxCount` of them: up to the unused (all-zero) rest of the buffer, never a
// string that runs to the buffer's end unterminated, and never past the end. A null buffer holds none.
std::vector<std::string> SplitTerminated(const char* buffer, std::size_t size, std::size_t maxCount = SIZE_MAX);
