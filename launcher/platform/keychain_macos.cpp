// Generic passwords in the macOS Keychain, through the Security framework.
#include "launcher/platform/keychain.hpp"

#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>

#include <vector>

namespace quell::platform {
namespace {

// Owns one Core Foundation reference.
template <class T>
class CfRef {
 public:
  explicit CfRef(T ref = nullptr) : ref_(ref) {}
  ~CfRef() {
    // CFRelease must not be given null, and a CfRef stays null when a Create or Copy call fails.
    if (ref_) CFRelease(ref_);
  }
  CfRef(const CfRef&) = delete;
  CfRef& operator=(const CfRef&) = delete;
  T get() const { return ref_; }
  // For calls that hand back an owned reference through a pointer. The old value is overwritten
  // without a release, so use this only on a CfRef that is still empty.
  T* out() { return &ref_; }

 private:
  T ref_;
};

CFStringRef make_string(std::string_view text) {
  // Bytes that are not valid UTF-8 give null, which item_query checks for. The caller owns the
  // result.
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                 static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string to_utf8(CFStringRef text) {
  if (!text) return {};
  const CFIndex length = CFStringGetLength(text);
  // The length counts UTF-16 units, each of which may need up to three bytes in UTF-8, and the
  // extra byte holds the terminator: 10 units ask for 31 bytes.
  const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  return std::string(buffer.data());
}

std::string status_message(OSStatus status) {
  // The system may have no text for a status. The null then passes through to_utf8 as an empty
  // string, and the number is shown instead, as in "Keychain error -50".
  CfRef<CFStringRef> text(SecCopyErrorMessageString(status, nullptr));
  std::string message = to_utf8(text.get());
  if (message.empty()) message = "Keychain error " + std::to_string(status);
  return message;
}

// The query that addresses the generic password (service, account).
// Empty when Core Foundation refuses the names.
CFMutableDictionaryRef item_query(std::string_view service, std::string_view account) {
  CfRef<CFStringRef> svc(make_string(service));
  CfRef<CFStringRef> acc(make_string(account));
  if (!svc.get() || !acc.get()) return nullptr;
  // These callbacks make the dictionary retain what is put in it, so svc and acc can drop their
  // own references on return. The caller owns the dictionary and may add keys to it.
  CFMutableDictionaryRef query = CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (!query) return nullptr;
  CFDictionarySetValue(query, kSecClass, kSecClassGenericPassword);
  CFDictionarySetValue(query, kSecAttrService, svc.get());
  CFDictionarySetValue(query, kSecAttrAccount, acc.get());
  return query;
}

const char* kBadName = "The Keychain item name is not valid text.";

}  // namespace

std::expected<void, std::string> keychain_connect() {
  // There is no session to open: each of the calls below goes to the Keychain by itself.
  return {};
}

std::expected<std::optional<std::string>, std::string> keychain_read(std::string_view service,
                                                                     std::string_view account) {
  CfRef<CFMutableDictionaryRef> query(item_query(service, account));
  if (!query.get()) return std::unexpected(std::string(kBadName));
  // Without this key the search would report success but hand back no secret.
  CFDictionarySetValue(query.get(), kSecReturnData, kCFBooleanTrue);
  CFDictionarySetValue(query.get(), kSecMatchLimit, kSecMatchLimitOne);
  CfRef<CFTypeRef> result;
  const OSStatus status = SecItemCopyMatching(query.get(), result.out());
  // A missing item is a success holding an empty optional, so callers can tell it from a failure
  // and from a stored empty secret.
  if (status == errSecItemNotFound) return std::optional<std::string>{};
  if (status != errSecSuccess) return std::unexpected(status_message(status));
  if (!result.get() || CFGetTypeID(result.get()) != CFDataGetTypeID())
    return std::optional<std::string>{std::string{}};
  const auto data = static_cast<CFDataRef>(result.get());
  // Built from pointer and length, so a secret with zero bytes in it comes back whole.
  return std::optional<std::string>{
      std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                  static_cast<std::size_t>(CFDataGetLength(data)))};
}

std::expected<void, std::string> keychain_write(std::string_view service, std::string_view account,
                                                std::string_view secret) {
  CfRef<CFMutableDictionaryRef> query(item_query(service, account));
  if (!query.get()) return std::unexpected(std::string(kBadName));
  CfRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault,
                                     reinterpret_cast<const UInt8*>(secret.data()),
                                     static_cast<CFIndex>(secret.size())));
  if (!data.get()) return std::unexpected(std::string("Out of memory."));

  CfRef<CFMutableDictionaryRef> change(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  if (!change.get()) return std::unexpected(std::string("Out of memory."));
  CFDictionarySetValue(change.get(), kSecValueData, data.get());
  // Updating comes first because adding an item that already exists fails as a duplicate. The
  // change dictionary holds just the new value, while the query says which item gets it.
  OSStatus status = SecItemUpdate(query.get(), change.get());
  if (status == errSecItemNotFound) {
    // For an add, the same dictionary describes the new item, so class, service and account match
    // what later reads look for.
    CFDictionarySetValue(query.get(), kSecValueData, data.get());
    status = SecItemAdd(query.get(), nullptr);
  }
  if (status != errSecSuccess) return std::unexpected(status_message(status));
  return {};
}

std::expected<void, std::string> keychain_erase(std::string_view service,
                                                std::string_view account) {
  CfRef<CFMutableDictionaryRef> query(item_query(service, account));
  if (!query.get()) return std::unexpected(std::string(kBadName));
  const OSStatus status = SecItemDelete(query.get());
  // Erasing an item that isn't there counts as done, so the call can be repeated.
  if (status == errSecSuccess || status == errSecItemNotFound) return {};
  return std::unexpected(status_message(status));
}

const char* keychain_display_name() {
  return "macOS Keychain";
}

}  // namespace quell::platform
