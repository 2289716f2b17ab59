/*
 * Reads the CRL and OCSP addresses out of a chain's certificates and reduces them to a list of
 * distinct servers. RevocationServers walks the certificates below the root; for each,
 * AddServersOf decodes two extensions and hands their URL entries to AddUrl, which shortens them
 * with UrlAuthority and drops repeats. A missing or undecodable extension adds nothing rather than
 * failing the walk. The revocation lookup keys its running threads by these strings, so a change
 * to their form changes which checks share a thread.
 */
#include "revocation_servers.h"

#include <algorithm>
#include <cctype>

#include "win_resources.h"

namespace certificates {
namespace {

std::string Utf8Of(const wchar_t* wide) {
  if (!wide || !*wide) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminator, so 1 means an empty text and 0 a failed conversion.
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminator
  return text;
}

}  // namespace
namespace {

// A structure CryptDecodeObjectEx allocated, or null.
template <typename Decoded>
win::UniqueLocal Decode(PCCERT_CONTEXT certificate, const char* extensionOid, LPCSTR structType, Decoded*& decoded) {
  // Stays null when the extension is absent or cannot be decoded, which the loops in AddServersOf
  // test for.
  decoded = nullptr;
  const CERT_INFO* info = certificate->pCertInfo;
  PCERT_EXTENSION extension = CertFindExtension(extensionOid, info->cExtension, info->rgExtension);
  if (!extension) return win::UniqueLocal();
  win::UniqueLocal memory;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, structType, extension->Value.pbData, extension->Value.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, memory.put(), &size)) {
    return win::UniqueLocal();
  }
  // The structure and what it points to lie in the one block `memory` owns, so `decoded` is valid
  // only while the returned owner lives.
  decoded = static_cast<Decoded*>(static_cast<void*>(memory.get()));
  return memory;
}

void AddUrl(const CERT_ALT_NAME_ENTRY& entry, std::vector<std::string>& servers) {
  // pwszURL shares a union with the other kinds of name and may be read only under the URL choice.
  if (entry.dwAltNameChoice != CERT_ALT_NAME_URL || !entry.pwszURL) return;
  std::string authority = UrlAuthority(Utf8Of(entry.pwszURL));
  if (!authority.empty() && std::find(servers.begin(), servers.end(), authority) == servers.end()) {
    servers.push_back(std::move(authority));
  }
}

// The authorities of one certificate's revocation URLs, added to `servers` unless there already.
void AddServersOf(PCCERT_CONTEXT certificate, std::vector<std::string>& servers) {
  CRL_DIST_POINTS_INFO* points = nullptr;
  win::UniqueLocal pointsMemory = Decode(certificate, szOID_CRL_DIST_POINTS, X509_CRL_DIST_POINTS, points);
  for (DWORD i = 0; points && i < points->cDistPoint; ++i) {
    const CRL_DIST_POINT_NAME& name = points->rgDistPoint[i].DistPointName;
    if (name.dwDistPointNameChoice != CRL_DIST_POINT_FULL_NAME) continue;
    for (DWORD j = 0; j < name.FullName.cAltEntry; ++j) AddUrl(name.FullName.rgAltEntry[j], servers);
  }
  CERT_AUTHORITY_INFO_ACCESS* access = nullptr;
  win::UniqueLocal accessMemory = Decode(certificate, szOID_AUTHORITY_INFO_ACCESS, X509_AUTHORITY_INFO_ACCESS, access);
  for (DWORD i = 0; access && i < access->cAccDescr; ++i) {
    const CERT_ACCESS_DESCRIPTION& description = access->rgAccDescr[i];
    if (description.pszAccessMethod && std::string_view(description.pszAccessMethod) == szOID_PKIX_OCSP) {
      AddUrl(description.AccessLocation, servers);
    }
  }
}

}  // namespace

std::string UrlAuthority(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  std::size_t hostBegin = schemeEnd + 3;
  const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostBegin), url.size());
  // Searched only up to the end of the host part, so an '@' in a path or query is not taken for
  // user information.
  const std::size_t userEnd = url.substr(0, hostEnd).rfind('@');
  if (userEnd != std::string_view::npos && userEnd >= hostBegin) hostBegin = userEnd + 1;
  if (hostBegin == hostEnd) return {};
  std::string authority(url.substr(0, schemeEnd + 3));
  authority += url.substr(hostBegin, hostEnd - hostBegin);
  for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return authority;
}

std::vector<std::string> RevocationServers(PCCERT_CHAIN_CONTEXT chain) {
  std::vector<std::string> servers;
  if (!chain || chain->cChain == 0) return servers;
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  // The last element is the root (an incomplete chain was refused before).
  const DWORD belowRoot = simple.cElement > 0 ? simple.cElement - 1 : 0;
  // With a server, an intermediate and a root certificate, elements 0 and 1 are read; a chain of
  // one element reads none.
  for (DWORD i = 0; i < belowRoot; ++i) AddServersOf(simple.rgpElement[i]->pCertContext, servers);
  return servers;
}

}  // namespace certificates
