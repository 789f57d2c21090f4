// Generic passwords in the desktop Secret Service, through libsecret.
#include "launcher/platform/keychain.hpp"

#include <libsecret/secret.h>

namespace quell::platform {
namespace {

// Items are found by their service and account attributes alone, whatever
// schema name they were stored under.
const SecretSchema* schema() {
  static const SecretSchema s = {"org.quellmoor.Launcher.Password",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Takes ownership of the error and gives its message.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "unknown Secret Service error";
  if (error) g_error_free(error);
  return text;
}

// D-Bus carries attributes as NUL-terminated UTF-8: any other name would
// address a different item, or none.
std::expected<void, std::string> check_names(std::string_view service, std::string_view account) {
  for (std::string_view name : {service, account}) {
    if (name.find('\0') != std::string_view::npos ||
        (!name.empty() && !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)))
      return std::unexpected(std::string("the Secret Service cannot address an item by this name"));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> keychain_connect() {
  GError* error = nullptr;
  // Opening a session makes a real call, so a bus without a Secret Service
  // fails here rather than at the first sign-in. libsecret keeps the
  // connection as the process's default service.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) return std::unexpected(take_message(error));
  g_object_unref(service);
  return {};
}

std::expected<std::optional<std::string>, std::string> keychain_read(std::string_view service,
                                                                     std::string_view account) {
  if (auto named = check_names(service, account); !named) return std::unexpected(named.error());
  const std::string svc(service), acc(account);
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(
      schema(), nullptr, &error, "service", svc.c_str(), "account", acc.c_str(), nullptr);
  if (error) {
    if (value) secret_value_unref(value);
    return std::unexpected(take_message(error));
  }
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string out(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(value);
  return std::optional<std::string>{std::move(out)};
}

std::expected<void, std::string> keychain_write(std::string_view service, std::string_view account,
                                                std::string_view secret) {
  if (auto named = check_names(service, account); !named) return named;
  const std::string svc(service), acc(account);
  const std::string label = svc + " (" + acc + ")";
  SecretValue* value = secret_value_new(secret.empty() ? "" : secret.data(),
                                        static_cast<gssize>(secret.size()), "text/plain");
  GError* error = nullptr;
  const gboolean ok = secret_password_store_binary_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "service",
      svc.c_str(), "account", acc.c_str(), nullptr);
  secret_value_unref(value);
  if (!ok || error) return std::unexpected(take_message(error));
  return {};
}

std::expected<void, std::string> keychain_erase(std::string_view service,
                                                std::string_view account) {
  if (auto named = check_names(service, account); !named) return named;
  const std::string svc(service), acc(account);
  GError* error = nullptr;
  // FALSE without an error means nothing was stored: that is success.
  secret_password_clear_sync(schema(), nullptr, &error, "service", svc.c_str(), "account",
                             acc.c_str(), nullptr);
  if (error) return std::unexpected(take_message(error));
  return {};
}

const char* keychain_display_name() {
  return "system keyring";
}

}  // namespace quell::platform
