// The picture fetch: turns a picture reference (a built-in name, a URL, or
// a path relative to the manifest) into a texture without ever blocking the
// window.
//
// The first request for a reference stores `Loading` and queues its fetch
// for the few workers of the cache's picture queue (picture_queue.hpp),
// which take the picture drawn most lately first; one that left the view
// before its turn is given up. The fetch reads the picture (built in, from
// the disk cache, from the network or from a local file), decodes and
// scales it, and leaves the result in the cache's locked inbox
// (image_cache.hpp). The window drains the inbox at the start of a frame,
// uploads each picture as a texture and stores the final slot. Downloaded
// pictures are kept on disk in "cache/images" of the data folder and used
// for seven days. A picture released while out of view (image_cache.hpp)
// is fetched again when it is drawn again, from the disk whatever its age.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "launcher/gui/work/decode_budget.hpp"
#include "launcher/gui/work/image_cache.hpp"
#include "launcher/gui/work/picture_budget.hpp"
#include "launcher/gui/work/repaint.hpp"

namespace quell::gui {

// The largest picture body downloaded.
inline constexpr std::uint64_t PICTURE_BODY_LIMIT = 12'582'912;
// Pictures are scaled down to fit within this many pixels per side.
inline constexpr int MAX_PICTURE_SIDE = 1920;
// How long a downloaded picture on disk is used without asking again.
inline constexpr std::chrono::seconds PICTURE_CACHE_LIFETIME{604'800};
// A picture whose header announces more pixels than this is refused before
// it is decoded (a small file can announce a picture of gigabytes).
inline constexpr std::uint64_t MAX_DECODED_PIXELS = 50'000'000;

// "cache/images" in the per-user data folder.
std::filesystem::path image_cache_dir();

// A cache with no slots that resolves relative references against `base`
// (the manifest source) and keeps downloads in `cache_folder`.
ImageCache make_image_cache(std::string base, std::filesystem::path cache_folder,
                            std::shared_ptr<Repainter> repainter);

// The state of a reference, which is being drawn; the first request queues
// its fetch, and so does the first one after its picture was released or
// its waiting fetch given up. An empty or blank reference fails at once
// without a fetch.
ImageSlot image_get_or_fetch(ImageCache& cache, std::string_view reference);

// The picture of `reference`, or the built-in `fallback`'s state when the
// reference is missing, blank or failed. Loading stays loading.
ImageSlot image_or_fallback(ImageCache& cache, const std::optional<std::string>& reference,
                            std::string_view fallback);

// Whether a fetch is the first of its key in this run, or brings back a
// picture that was released: a web picture then comes from the disk cache
// whatever its age, and from the network only when the disk has none.
enum class FetchKind { First, Again };

// One fetch, run by a worker: loads the picture of `key` and pushes the
// result into the inbox, then requests a repaint. A failure is logged as
// "image unavailable: {key} ({why})" and pushed without a picture. Once
// `cancel` is set a download stops, and nothing is logged or pushed.
void fetch_image(std::string base, std::filesystem::path cache_folder, std::string key,
                 std::shared_ptr<ImageInbox> inbox, std::shared_ptr<Repainter> repainter,
                 FetchKind kind = FetchKind::First, const std::atomic<bool>* cancel = nullptr);

// What fetch_image does before it reports: read, decode and scale.
std::expected<ColorImage, std::string> load_picture(std::string_view base,
                                                    const std::filesystem::path& cache_folder,
                                                    std::string_view key,
                                                    FetchKind kind = FetchKind::First,
                                                    const std::atomic<bool>* cancel = nullptr);

// Decodes PNG or JPEG bytes (told apart by their content) to RGBA, scales
// the picture down to fit MAX_PICTURE_SIDE with a triangle filter and makes
// its mipmaps. What decoding would take is read from the header (and a
// PNG's image data counted as it inflates) before anything is decoded: a
// picture that needs more than the whole budget is refused, one that fits
// waits for its room in the budget (picture_decode_budget() unless given).
// The decoded picture holds its own bytes of the budget until it is freed.
std::expected<ColorImage, std::string> decode_picture(std::span<const std::uint8_t> bytes);
std::expected<ColorImage, std::string> decode_picture(std::span<const std::uint8_t> bytes,
                                                      DecodeBudget& budget);

// The most pictures this process has decoded at once (never more than
// MAX_DECODES_AT_ONCE).
int most_decodes_at_once();

// The size a picture is scaled to: unchanged when both sides fit, else
// both sides times min(1920 / width, 1920 / height), rounded, at least 1.
struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};
PictureSize fitted_size(int width, int height);

// The built-in picture a key names ("hero", "bundled:hero", "hero.jpg",
// "bundled:hero.png", ...), or nothing.
std::optional<std::string_view> builtin_picture_name(std::string_view key);
// The JPEG bytes of a built-in picture by its plain name (empty if none).
std::span<const std::uint8_t> builtin_picture_bytes(std::string_view name);
// Every built-in picture name.
std::span<const std::string_view> builtin_picture_names();

// The disk cache file of a resolved URL: the first 32 hexadecimal
// characters of the SHA-256 of its text.
std::filesystem::path picture_cache_file(const std::filesystem::path& cache_folder,
                                         std::string_view url);

}  // namespace quell::gui
