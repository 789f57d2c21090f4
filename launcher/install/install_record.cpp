#include "launcher/install/install_record.hpp"

#include <fcntl.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "launcher/file_io.hpp"
#include "launcher/json_record.hpp"

namespace quell::json {
template <>
struct RecordTraits<quell::InstallRecord> {
  static constexpr std::string_view name = "InstallRecord";
  static std::vector<Field<quell::InstallRecord>> fields() {
    return {field("version", &quell::InstallRecord::version),
            field("platform", &quell::InstallRecord::platform),
            field("archive_sha256", &quell::InstallRecord::archive_sha256),
            field("files", &quell::InstallRecord::files)};
  }
};
}  // namespace quell::json

namespace quell {

namespace {

std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::expected<InstallRecord, std::string> read_install_record(std::string_view text) {
  return json::read_document<InstallRecord>(text, json::Duplicates::Fail);
}

std::optional<InstallRecord> load_install_record(const std::filesystem::path& folder) {
  const auto text = read_regular_file(folder / INSTALL_RECORD_FILE, INSTALL_RECORD_LIMIT);
  if (!text) return std::nullopt;
  auto record = read_install_record(*text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

std::string install_record_text(const InstallRecord& record) {
  std::string files;
  if (record.files.empty()) {
    files = "{}";
  } else {
    files = "{\n";
    bool first = true;
    for (const auto& [path, digest] : record.files) {
      if (!first) files += ",\n";
      first = false;
      files += fmt::format("    {}: {}", json_string(path), json_string(digest));
    }
    files += "\n  }";
  }
  return fmt::format(
      "{{\n  \"version\": {},\n  \"platform\": {},\n  \"archive_sha256\": {},\n  \"files\": {}\n}}",
      json_string(record.version), json_string(record.platform), json_string(record.archive_sha256),
      files);
}

std::expected<void, std::string> write_install_record(const std::filesystem::path& folder,
                                                      const InstallRecord& record) {
  const std::string text = install_record_text(record);
  UniqueFd out(::open((folder / INSTALL_RECORD_FILE).c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out.valid()) return std::unexpected(errno_text());
  if (auto written = write_all(out.get(), text); !written) return written;
  return out.close();
}

}  // namespace quell
