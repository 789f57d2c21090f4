#include "launcher/gui/work/images.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "launcher/file_io.hpp"
#include "launcher/gui/work/mipmaps.hpp"
#include "launcher/gui/work/picture_budget.hpp"
#include "launcher/http.hpp"
#include "launcher/manifest_source.hpp"
#include "launcher/paths.hpp"
#include "tarn_shared/text.hpp"

namespace quell::assets {
// Embedded at build time (launcher/gui/CMakeLists.txt).
std::span<const unsigned char> picture_hero();
std::span<const unsigned char> picture_account();
std::span<const unsigned char> picture_worlds();
std::span<const unsigned char> picture_news_opening();
std::span<const unsigned char> picture_news_bounty();
std::span<const unsigned char> picture_news_pets();
std::span<const unsigned char> picture_news_skills();
std::span<const unsigned char> picture_news_bikes();
std::span<const unsigned char> picture_news_members();
}  // namespace quell::assets

namespace quell::gui {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A device or a pipe is no picture: /dev/zero would never end, a FIFO
// would hold the fetch thread forever. No file is read past the size a
// download may have.
std::expected<Bytes, std::string> read_whole_file(const fs::path& file) {
  auto bytes = read_regular_file(file, PICTURE_BODY_LIMIT);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", file.string(), bytes.error()));
  return Bytes(bytes->begin(), bytes->end());
}

// Fresh: the modification time is readable, not in the future, and less
// than the cache lifetime back.
bool is_fresh(const fs::path& file) {
  std::error_code ec;
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return false;
  const auto age = fs::file_time_type::clock::now() - modified;
  return age >= fs::file_time_type::duration::zero() && age < PICTURE_CACHE_LIFETIME;
}

// Stores a download: written to a ".part" file of its own, then renamed
// into place, so that two fetches of the same address (two keys, or two
// launchers) never write into one file. Every failure only loses the
// caching.
void store_in_cache(const fs::path& file, const std::string& bytes) {
  static std::atomic<std::uint64_t> writes{0};
  (void)create_private_folders(file.parent_path());
  fs::path part = file;
  part += fmt::format(".{}-{}.part", ::getpid(), writes.fetch_add(1));
  // Made anew for the user alone, never through a link planted at the name.
  UniqueFd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return;
  const bool written = write_all(out.get(), bytes).has_value() && out.close().has_value();
  std::error_code ec;
  if (written) fs::rename(part, file, ec);
  if (!written || ec) fs::remove(part, ec);
}

std::expected<std::string, std::string> download(const std::string& url,
                                                 const std::atomic<bool>* cancel) {
  http::Client client(http::standard_config());
  http::Request request(url);
  request.cancel = cancel;
  auto response = client.fetch(request, PICTURE_BODY_LIMIT);
  if (!response) return std::unexpected(response.error().text);
  if (response->status != 200) return std::unexpected(http::status_text(response->status));
  if (response->body_error) return std::unexpected(*response->body_error);
  return std::move(response->body);
}

Bytes to_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// The bytes of a web picture: the fresh cache file (any cache file when the
// picture is fetched again), else a download (kept in the cache), else a
// stale cache file.
std::expected<Bytes, std::string> web_picture_bytes(const fs::path& cache_folder,
                                                    const std::string& url, FetchKind kind,
                                                    const std::atomic<bool>* cancel) {
  const fs::path cached = picture_cache_file(cache_folder, url);
  if (kind == FetchKind::Again || is_fresh(cached)) {
    if (auto bytes = read_whole_file(cached)) return bytes;
  }
  auto body = download(url, cancel);
  if (body) {
    store_in_cache(cached, *body);
    return to_bytes(*body);
  }
  if (auto bytes = read_whole_file(cached)) return bytes;
  return std::unexpected(body.error());
}

bool is_png(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P',  'N',  'G',
                                                         '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool is_jpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

// The decoded RGBA pixels as a picture that fits MAX_PICTURE_SIDE: scaled
// straight from the decoder's buffer, or copied when they fit.
ColorImage fitted_picture(const std::uint8_t* rgba, int width, int height) {
  const PictureSize size = fitted_size(width, height);
  if (size.width == width && size.height == height)
    return {width, height, Bytes(rgba, rgba + static_cast<std::size_t>(width) * height * 4)};
  ColorImage scaled{size.width, size.height,
                    Bytes(static_cast<std::size_t>(size.width) * size.height * 4)};
  stbir_resize_uint8_generic(rgba, width, height, width * 4, scaled.rgba.data(), size.width,
                             size.height, size.width * 4, 4, 3, 0, STBIR_EDGE_CLAMP,
                             STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
  return scaled;
}

// A picture's header and the peak of memory its decoding takes.
struct DecodeCost {
  PictureHeader header;
  std::uint64_t peak = 0;
};

// What decoding the picture takes, from the header and, for a PNG, from the
// size of its image data once inflated (counted, not kept); refused when it
// is more than `limit`.
std::expected<DecodeCost, std::string> decode_cost(std::span<const std::uint8_t> bytes,
                                                   std::uint64_t limit) {
  auto header = read_picture_header(bytes);
  if (!header) return std::unexpected(fmt::format("can't decode the picture: {}", header.error()));
  const std::uint64_t width = header->width, height = header->height;
  if (width == 0 || height == 0)
    return std::unexpected(
        fmt::format("can't decode the picture: its size is {}x{}", width, height));
  if (width * height > MAX_DECODED_PIXELS)
    return std::unexpected(fmt::format("picture too large: {}x{}", width, height));
  const auto too_large = [&](std::uint64_t peak) {
    return std::unexpected(
        fmt::format("picture too large: {}x{} would take {} MiB to decode, more than the {} MiB "
                    "for decoding pictures",
                    width, height, (peak + (1 << 20) - 1) >> 20, (limit + (1 << 20) - 1) >> 20));
  };
  const bool png = header->format == PictureHeader::Format::Png;
  const std::uint64_t guess = png ? png_data_guess(*header) : 0;
  const auto peak = decode_peak_bytes(*header, bytes.size(), guess);
  if (peak > limit) return too_large(peak);
  if (!png) return DecodeCost{*header, peak};
  const auto data = png_inflated_size(bytes, *header, limit);
  if (!data) return std::unexpected(fmt::format("can't decode the picture: {}", data.error()));
  const auto counted = decode_peak_bytes(*header, bytes.size(), *data);
  if (counted > limit) return too_large(counted);
  return DecodeCost{*header, counted};
}

std::string hex_sha256(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

struct BuiltinPicture {
  std::string_view name;
  std::span<const unsigned char> (*bytes)();
};

constexpr std::array<BuiltinPicture, 9> BUILTIN_PICTURES{{
    {"hero", assets::picture_hero},
    {"account", assets::picture_account},
    {"worlds", assets::picture_worlds},
    {"news_opening", assets::picture_news_opening},
    {"news_bounty", assets::picture_news_bounty},
    {"news_pets", assets::picture_news_pets},
    {"news_skills", assets::picture_news_skills},
    {"news_bikes", assets::picture_news_bikes},
    {"news_members", assets::picture_news_members},
}};

constexpr std::array<std::string_view, 9> BUILTIN_PICTURE_NAMES = [] {
  std::array<std::string_view, 9> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = BUILTIN_PICTURES[i].name;
  return names;
}();

}  // namespace

fs::path image_cache_dir() {
  return data_dir() / "cache" / "images";
}

ImageCache make_image_cache(std::string base, fs::path cache_folder,
                            std::shared_ptr<Repainter> repainter) {
  ImageCache cache;
  cache.base = std::move(base);
  cache.cache_folder = std::move(cache_folder);
  cache.repainter = std::move(repainter);
  return cache;
}

ImageSlot image_get_or_fetch(ImageCache& cache, std::string_view reference) {
  const std::string key(tarn_shared::trim_white_space(reference));
  if (key.empty()) return {ImageSlot::State::Failed, {}};
  if (const auto it = cache.slots.find(key); it != cache.slots.end()) {
    it->second.drawn = cache.shown.frame();
    if (it->second.state == ImageSlot::State::Ready) cache.shown.drawn(key);
    return it->second;
  }
  // Stays a released key while it waits: a fetch given up before its turn
  // is asked for again in the same way.
  const FetchKind kind = cache.released.contains(key) ? FetchKind::Again : FetchKind::First;
  try {
    cache.fetches.add(key, cache.shown.frame(),
                      [base = cache.base, folder = cache.cache_folder, key, inbox = cache.inbox,
                       repainter = cache.repainter, kind](const std::atomic<bool>& stop) mutable {
                        fetch_image(std::move(base), std::move(folder), std::move(key),
                                    std::move(inbox), std::move(repainter), kind, &stop);
                      });
  } catch (const std::system_error&) {
    // No thread to be had: the picture is unavailable for this run.
    log_line(fmt::format("image unavailable: {} (no thread to fetch it)", key));
    cache.slots.emplace(key, ImageSlot{ImageSlot::State::Failed, {}});
    return {ImageSlot::State::Failed, {}};
  }
  cache.slots.emplace(key, ImageSlot{ImageSlot::State::Loading, {}, cache.shown.frame()});
  return {ImageSlot::State::Loading, {}};
}

ImageSlot image_or_fallback(ImageCache& cache, const std::optional<std::string>& reference,
                            std::string_view fallback) {
  if (reference && !tarn_shared::trim_white_space(*reference).empty()) {
    ImageSlot slot = image_get_or_fetch(cache, *reference);
    if (slot.state != ImageSlot::State::Failed) return slot;
  }
  return image_get_or_fetch(cache, fallback);
}

void fetch_image(std::string base, fs::path cache_folder, std::string key,
                 std::shared_ptr<ImageInbox> inbox, std::shared_ptr<Repainter> repainter,
                 FetchKind kind, const std::atomic<bool>* cancel) {
  std::optional<ColorImage> picture;
  std::string why;
  try {
    auto loaded = load_picture(base, cache_folder, key, kind, cancel);
    if (loaded)
      picture = std::move(*loaded);
    else
      why = std::move(loaded.error());
  } catch (const std::exception& e) {
    // Out of memory or a file system surprise: the picture is unavailable.
    why = e.what();
  }
  // The window is closing: nobody takes the result.
  if (cancel && cancel->load()) return;
  if (!picture) log_line(fmt::format("image unavailable: {} ({})", key, why));
  inbox->push(FetchedImage{std::move(key), std::move(picture)});
  if (repainter) repainter->request_repaint();
}

std::expected<ColorImage, std::string> load_picture(std::string_view base,
                                                    const fs::path& cache_folder,
                                                    std::string_view key, FetchKind kind,
                                                    const std::atomic<bool>* cancel) {
  if (const auto name = builtin_picture_name(key))
    return decode_picture(builtin_picture_bytes(*name));
  if (relative_to_pipe(base, key))
    return std::unexpected(
        fmt::format("a release that came through a pipe names a relative picture: {}", key));
  const std::string resolved = resolve_url(base, key);
  std::expected<Bytes, std::string> bytes;
  if (is_web_address(resolved)) {
    bytes = web_picture_bytes(cache_folder, resolved, kind, cancel);
  } else if (names_local_from_web(base, resolved)) {
    return std::unexpected(fmt::format("a release from the web names a local picture: {}", resolved));
  } else {
    std::string_view path = resolved;
    if (path.starts_with("file://")) path.remove_prefix(7);
    bytes = read_whole_file(fs::path(std::string(path)));
  }
  if (!bytes) return std::unexpected(bytes.error());
  return decode_picture(*bytes);
}

std::expected<ColorImage, std::string> decode_picture(std::span<const std::uint8_t> bytes) {
  return decode_picture(bytes, picture_decode_budget());
}

std::expected<ColorImage, std::string> decode_picture(std::span<const std::uint8_t> bytes,
                                                      DecodeBudget& budget) {
  if (!is_png(bytes) && !is_jpeg(bytes)) return std::unexpected("not a PNG or JPEG picture");
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    return std::unexpected("picture too large");
  const auto cost = decode_cost(bytes, budget.capacity());
  if (!cost) return std::unexpected(cost.error());
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // The decoder must read the same size from the same header, or the
  // budget would not be its own.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels))
    return std::unexpected(fmt::format("can't decode the picture: {}", stbi_failure_reason()));
  if (std::uint64_t(width) != cost->header.width || std::uint64_t(height) != cost->header.height)
    return std::unexpected("can't decode the picture: its size is unclear");
  auto room = budget.reserve(cost->peak);
  if (!room) return std::unexpected(fmt::format("can't decode the picture now: {}", room.error()));
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels)
    return std::unexpected(fmt::format("can't decode the picture: {}", stbi_failure_reason()));
  ColorImage picture = fitted_picture(pixels.get(), width, height);
  pixels.reset();  // the mipmaps come to a third of the picture: less than the decoder's pixels
  picture.mipmaps = make_mipmaps(picture.rgba, picture.width, picture.height);
  room->keep(texture_bytes(picture.width, picture.height));
  picture.held = std::make_shared<const DecodeBudget::Lease>(std::move(*room));
  return picture;
}

int most_decodes_at_once() {
  return static_cast<int>(picture_decode_budget().most_at_once());
}

PictureSize fitted_size(int width, int height) {
  if (width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE) return {width, height};
  const double factor =
      std::min(double(MAX_PICTURE_SIDE) / width, double(MAX_PICTURE_SIDE) / height);
  const auto side = [factor](int old) {
    return std::max(1, static_cast<int>(std::lround(old * factor)));
  };
  return {side(width), side(height)};
}

std::optional<std::string_view> builtin_picture_name(std::string_view key) {
  if (key.starts_with("bundled:")) key.remove_prefix(8);
  if (key.ends_with(".jpg") || key.ends_with(".png")) key.remove_suffix(4);
  for (const std::string_view name : builtin_picture_names())
    if (name == key) return name;
  return std::nullopt;
}

std::span<const std::uint8_t> builtin_picture_bytes(std::string_view name) {
  for (const BuiltinPicture& picture : BUILTIN_PICTURES)
    if (picture.name == name) return picture.bytes();
  return {};
}

std::span<const std::string_view> builtin_picture_names() {
  return BUILTIN_PICTURE_NAMES;
}

fs::path picture_cache_file(const fs::path& cache_folder, std::string_view url) {
  return cache_folder / hex_sha256(url).substr(0, 32);
}

}  // namespace quell::gui
