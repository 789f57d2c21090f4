#include "launcher/install/install_record.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <istream>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "launcher/file_io.hpp"
#include "launcher/paths.hpp"

namespace quell {

namespace {

using nlohmann::json;

// The reader's nesting limit, as for the launcher's other records.
constexpr std::size_t MAX_DEPTH = 128;

// Reads a record's JSON events straight into an InstallRecord, so that
// neither the text nor a tree of it is held: the record's own strings are
// all that stays. Unknown keys are passed over whatever they hold.
class RecordReader {
 public:
  explicit RecordReader(const PackageLimits& limits) : limits_(limits) {}

  bool null() { return scalar("null"); }
  bool boolean(bool) { return scalar("a boolean"); }
  bool number_integer(json::number_integer_t) { return scalar("an integer"); }
  bool number_unsigned(json::number_unsigned_t) { return scalar("an integer"); }
  bool number_float(json::number_float_t, const json::string_t&) { return scalar("a number"); }
  bool binary(json::binary_t&) { return fail("binary data"); }
  bool string(json::string_t& text);
  bool start_object(std::size_t) { return open(Container::Object); }
  bool start_array(std::size_t) { return open(Container::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name);
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    return fail(e.what());
  }

  std::expected<InstallRecord, std::string> result() && {
    if (!error_.empty()) return std::unexpected(std::move(error_));
    return std::move(record_);
  }

 private:
  enum class Container { Object, Array };
  // Where a value directly inside the record goes.
  enum class Target { Version, Platform, Digest, Files, Skip };

  // The target of the next value at the record's own level.
  Target next_target();
  std::string* text_of(Target target);
  bool scalar(std::string_view kind);
  bool open(Container kind);
  bool close();
  bool fail(std::string_view why) {
    if (error_.empty()) error_ = why.empty() ? "unreadable" : std::string(why);
    return false;
  }

  PackageLimits limits_;
  InstallRecord record_;
  std::size_t depth_ = 0;  // containers open
  std::optional<Container> top_;
  Target target_ = Target::Skip;  // set by a key of the record's object
  std::size_t element_ = 0;       // of the record's array
  std::array<bool, 4> seen_{};
  bool in_files_ = false;
  std::size_t skip_from_ = 0;  // nonzero: inside a value passed over, opened at this depth
  std::string path_;           // the files map's current key
  std::string error_;
};

RecordReader::Target RecordReader::next_target() {
  if (top_ == Container::Object) return target_;
  constexpr Target order[] = {Target::Version, Target::Platform, Target::Digest, Target::Files};
  if (element_ >= std::size(order)) {
    fail("invalid length, expected fewer elements in array");
    return Target::Skip;
  }
  return order[element_++];
}

std::string* RecordReader::text_of(Target target) {
  switch (target) {
    case Target::Version:
      return &record_.version;
    case Target::Platform:
      return &record_.platform;
    case Target::Digest:
      return &record_.archive_sha256;
    default:
      return nullptr;
  }
}

bool RecordReader::key(json::string_t& name) {
  if (skip_from_) return true;
  if (in_files_) {
    path_.assign(name);  // kept apart from the reader's own buffer, which grows by doubling
    return true;
  }
  constexpr std::string_view keys[] = {"version", "platform", "archive_sha256", "files"};
  target_ = Target::Skip;
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    if (name != keys[i]) continue;
    if (seen_[i]) return fail(fmt::format("duplicate field `{}`", name));
    seen_[i] = true;
    target_ = static_cast<Target>(i);
  }
  return true;
}

bool RecordReader::string(json::string_t& text) {
  if (skip_from_) return true;
  if (in_files_) {
    // Copies of their own length: the reader's strings have room to spare.
    record_.files.insert_or_assign(std::string(path_), std::string(text));
    if (record_.files.size() > limits_.entries)
      return fail(fmt::format("more than {} files", limits_.entries));
    return true;
  }
  if (depth_ == 0) return fail("invalid type: string, expected struct InstallRecord");
  const Target target = next_target();
  if (!error_.empty()) return false;
  if (target == Target::Skip) return true;
  std::string* field = text_of(target);
  if (!field) return fail("invalid type: string, expected a map");
  *field = std::move(text);
  return true;
}

bool RecordReader::scalar(std::string_view kind) {
  if (skip_from_) return true;
  if (in_files_) return fail(fmt::format("invalid type: {}, expected a string", kind));
  if (depth_ == 0)
    return fail(fmt::format("invalid type: {}, expected struct InstallRecord", kind));
  const Target target = next_target();
  if (!error_.empty()) return false;
  if (target == Target::Skip) return true;
  return fail(fmt::format("invalid type: {}, expected a {}", kind,
                          target == Target::Files ? "map" : "string"));
}

bool RecordReader::open(Container kind) {
  if (depth_ >= MAX_DEPTH)
    return fail("recursion limit exceeded (more than 128 nested arrays or objects)");
  if (skip_from_) {
    ++depth_;
    return true;
  }
  if (depth_ == 0) {
    top_ = kind;
    ++depth_;
    return true;
  }
  if (in_files_) return fail("invalid type: a container, expected a string");
  const Target target = next_target();
  if (!error_.empty()) return false;
  ++depth_;
  if (target == Target::Skip) {
    skip_from_ = depth_;
    return true;
  }
  if (target == Target::Files && kind == Container::Object) {
    in_files_ = true;
    return true;
  }
  return fail("invalid type: a container, expected a string");
}

bool RecordReader::close() {
  if (skip_from_ == depth_) skip_from_ = 0;
  if (in_files_ && depth_ == 2) in_files_ = false;
  --depth_;
  return true;
}

// A byte-order mark is no part of JSON text (the parser would pass over it).
constexpr unsigned char BYTE_ORDER_MARK = 0xEF;

template <class Input>
std::expected<InstallRecord, std::string> read_record(Input&& input, const PackageLimits& limits) {
  RecordReader reader(limits);
  json::sax_parse(std::forward<Input>(input), &reader);
  return std::move(reader).result();
}

std::string json_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Sends the record's written form to `out` piece by piece.
template <class Out>
void write_record_text(const InstallRecord& record, Out&& out) {
  out(fmt::format("{{\n  \"version\": {},\n  \"platform\": {},\n  \"archive_sha256\": {},\n  "
                  "\"files\": ",
                  json_string(record.version), json_string(record.platform),
                  json_string(record.archive_sha256)));
  if (record.files.empty()) {
    out("{}\n}");
    return;
  }
  out("{\n");
  bool first = true;
  for (const auto& [path, digest] : record.files) {
    out(first ? "    " : ",\n    ");
    first = false;
    out(json_string(path));
    out(": ");
    out(json_string(digest));
  }
  out("\n  }\n}");
}

// Writes pieces to a file through a buffer, up to `limit` bytes: past it,
// nothing more is written.
class LimitedWriter {
 public:
  LimitedWriter(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

  void operator()(std::string_view piece) {
    total_ += piece.size();
    if (!done_ || total_ > limit_) return;
    buffer_ += piece;
    if (buffer_.size() >= FLUSH_AT) flush();
  }

  // The error: the system's text, or a record past the limit.
  std::expected<void, std::string> finish() {
    if (total_ > limit_)
      return std::unexpected(fmt::format(
          "The install record would be larger than the {} the launcher reads back; it was not "
          "written.",
          human_size(limit_)));
    flush();
    return done_;
  }

 private:
  static constexpr std::size_t FLUSH_AT = 1 << 20;

  void flush() {
    if (done_) done_ = write_all(fd_, buffer_);
    buffer_.clear();
  }

  int fd_;
  std::uint64_t limit_;
  std::uint64_t total_ = 0;
  std::string buffer_;
  std::expected<void, std::string> done_;
};

}  // namespace

std::expected<InstallRecord, std::string> read_install_record(std::string_view text,
                                                              const PackageLimits& limits) {
  if (!text.empty() && static_cast<unsigned char>(text.front()) == BYTE_ORDER_MARK)
    return std::unexpected("byte-order mark before the value");
  return read_record(text, limits);
}

std::optional<InstallRecord> load_install_record(const std::filesystem::path& folder,
                                                 const PackageLimits& limits) {
  const std::uint64_t limit = install_record_limit(limits);
  const auto fd = open_regular_file(folder / INSTALL_RECORD_FILE, limit);
  if (!fd) return std::nullopt;
  FileInput file(fd->get(), limit);
  if (file.sgetc() == std::char_traits<char>::to_int_type(static_cast<char>(BYTE_ORDER_MARK)))
    return std::nullopt;
  std::istream in(&file);
  auto record = read_record(in, limits);
  if (!record || file.too_long() || !file.error().empty()) return std::nullopt;
  return std::move(*record);
}

std::string install_record_text(const InstallRecord& record) {
  std::string text;
  write_record_text(record, [&](std::string_view piece) { text += piece; });
  return text;
}

std::expected<void, std::string> write_install_record(const std::filesystem::path& folder,
                                                      const InstallRecord& record,
                                                      const PackageLimits& limits) {
  if (record.files.size() > limits.entries)
    return std::unexpected(
        fmt::format("The install record would list {} files, more than the {} the launcher reads "
                    "back; it was not written.",
                    record.files.size(), limits.entries));
  const std::filesystem::path path = folder / INSTALL_RECORD_FILE;
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out.valid()) return std::unexpected(errno_text());
  LimitedWriter writer(out.get(), install_record_limit(limits));
  write_record_text(record, writer);
  auto written = writer.finish();
  if (written) written = out.close();
  // Half a record, or one too large to read, would only be refused later.
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace quell
