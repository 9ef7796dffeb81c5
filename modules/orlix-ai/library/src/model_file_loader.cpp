/*
 * Turns a model's catalogue entry into an opened graph and tokenizer. Without a downloader, load()
 * checks that both files are in the cache folder and opens them there. With one, it hands over to
 * fetch_and_open(), which takes the model's lock, makes sure the runtime is usable, and calls
 * obtain() for the tokenizer and then the graph. Files fetched on the way are recorded in a
 * FetchedFiles guard, which deletes them again unless both parts opened. Failures travel back as
 * plain strings.
 */
#include "model_file_loader.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/net/file_downloader.h"

namespace orlix::ai::onnx {
namespace {

constexpr std::string_view kModelFileLoaderLogTarget = "orlix_ai::onnx";

// Index into fetching_, which has two slots: MultilingualE5Small takes 0 and any other model takes
// 1. A further model needs a slot of its own, or it would share a lock with the second one.
std::size_t model_index(TextModel model) { return model == TextModel::MultilingualE5Small ? 0 : 1; }

// Opens a file already under its final name and puts its path in the error, since the opener's own
// reason need not name the file.
template <class Loaded>
Expected<std::unique_ptr<Loaded>, std::string> open_cached(
    Expected<std::unique_ptr<Loaded>, std::string> (*open)(const std::filesystem::path&),
    const std::filesystem::path& path) {
  auto loaded = open(path);
  if (!loaded) return fmt::format("Failed to load {}: {}", path.string(), loaded.error());
  return loaded;
}

}  // namespace

// The files one load fetched: removed again unless the whole load succeeds, so that a failed load leaves the
// model folder as it found it.
class ModelFileLoader::FetchedFiles {
 public:
  FetchedFiles() = default;
  // Not copyable, because each copy would delete the same paths in its own destructor, even after
  // keep() was called on another.
  FetchedFiles(const FetchedFiles&) = delete;
  FetchedFiles& operator=(const FetchedFiles&) = delete;
  ~FetchedFiles() {
    if (kept_) return;
    for (const auto& path : paths_) {
      // The error code overload keeps the destructor from throwing; a file that cannot be removed
      // is left behind and the remaining ones are still tried.
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
  void add(std::filesystem::path path) { paths_.push_back(std::move(path)); }
  void keep() { kept_ = true; }

 private:
  std::vector<std::filesystem::path> paths_;
  bool kept_ = false;
};

ModelFileLoader::ModelFileLoader(ModelDownloads downloads) : downloads_(std::move(downloads)) {
  // Host paths are appended directly to the base, so "host/models" becomes "host/models/", while
  // one already ending in a slash, or an empty one, is left alone.
  if (!downloads_.base_url.empty() && !downloads_.base_url.ends_with('/')) downloads_.base_url += '/';
}

Expected<LoadedFiles, std::string> ModelFileLoader::load(const ModelLoadOptions& options) {
  const auto& entry = catalogue_entry(options.model);
  const auto folder = options.cache_dir / entry.folder;
  if (downloads_.files) return fetch_and_open(entry, options);

  std::vector<std::string> missing;
  for (const auto& file : entry.files()) {
    std::error_code ec;
    // The error code overload makes a path that cannot be examined count as missing instead of
    // throwing. All missing paths are collected first, so that one error names them all.
    if (!std::filesystem::is_regular_file(folder / file.name, ec)) missing.push_back((folder / file.name).string());
  }
  if (!missing.empty()) return fmt::format("model files missing from cache: {}", fmt::join(missing, ", "));
  log::info(kModelFileLoaderLogTarget, "Loading {} from {}", entry.name, log::untrusted(folder.string()));
  auto session = open_cached<Session>(&Session::open, folder / entry.graph.name);
  if (!session) return session.error();
  auto tokenizer = open_cached<SentencePieceTokenizer>(&SentencePieceTokenizer::open, folder / entry.tokenizer.name);
  if (!tokenizer) return tokenizer.error();
  return LoadedFiles{std::move(*session), std::move(*tokenizer)};
}

Expected<LoadedFiles, std::string> ModelFileLoader::fetch_and_open(const ModelCatalogueEntry& entry,
                                                                   const ModelLoadOptions& options) {
  // Trying the lock first tells a free lock from a held one, so the log line and on_wait occur
  // only when this load really has to wait. Once it gets the lock, the files the other load kept
  // are found as already present.
  std::unique_lock lock(fetching_[model_index(options.model)], std::try_to_lock);
  if (!lock.owns_lock()) {
    log::info(kModelFileLoaderLogTarget, "Waiting for another load of {} to fetch its files", entry.name);
    if (downloads_.on_wait) downloads_.on_wait(options.model);
    lock.lock();
  }
  // Without the runtime no fetched graph could load: fetching hundreds of megabytes only to remove them again
  // helps nobody.
  if (auto unusable = Session::runtime_error()) return *unusable;
  log::info(kModelFileLoaderLogTarget, "Loading {} from {}", entry.name, log::untrusted((options.cache_dir / entry.folder).string()));
  // Declared after the lock and before the opened parts, so on a failure the parts are closed
  // first, the files are removed next, and the lock is released last. A waiting load therefore
  // never sees files that are about to be deleted.
  FetchedFiles fetched;
  // The tokenizer first: it is small, so a model the host lacks fails before the large graph is fetched.
  auto tokenizer = obtain<SentencePieceTokenizer>(entry, entry.tokenizer, options, fetched,
                                                  &SentencePieceTokenizer::open);
  if (!tokenizer) return tokenizer.error();
  auto session = obtain<Session>(entry, entry.graph, options, fetched, &Session::open);
  if (!session) return session.error();
  // Only reached once both parts are open. When the tokenizer was just fetched and the graph then
  // fails, the tokenizer file is removed too; one that was in the cache before stays.
  fetched.keep();
  return LoadedFiles{std::move(*session), std::move(*tokenizer)};
}

template <class Loaded>
Expected<std::unique_ptr<Loaded>, std::string> ModelFileLoader::obtain(const ModelCatalogueEntry& entry,
                                                                       const ModelFile& file,
                                                                       const ModelLoadOptions& options,
                                                                       FetchedFiles& fetched, Opener<Loaded> open) {
  const auto path = options.cache_dir / entry.folder / file.name;
  const auto level = options.show_download_progress ? log::Level::Info : log::Level::Debug;
  // The file as the check opened it under its temporary name: kept, so that a fetched file is read once.
  std::unique_ptr<Loaded> checked;
  // Set by the validation callback, to tell a file that arrived but does not open from a transfer
  // that failed.
  std::optional<std::string> unloadable;
  auto got = downloads_.files->download(
      {.url = downloads_.base_url + std::string(file.host_path),
       .destination = path,
       .what = "model file",
       .on_start =
           [&] {
             log::event(level, kModelFileLoaderLogTarget, "Downloading {} file {} to {}", entry.name, file.host_path,
                        text::quoted(path));
           },
       // Only a file that loads may take its name: a page of HTML or a cut file never becomes a model file.
       .validate = [&](const std::filesystem::path& temporary) -> Status {
         auto loaded = open(temporary);
         if (!loaded) {
           unloadable = loaded.error();
           return error::Error::ai_processing(loaded.error());
         }
         checked = std::move(*loaded);
         return ok();
       }},
      options.stop);
  // Tested before `got`, so that a rejected file is reported as not loading rather than as a
  // failed fetch.
  if (unloadable) return fmt::format("Downloaded {} does not load: {}", file.host_path, *unloadable);
  if (!got) return fmt::format("Failed to fetch {}: {}", file.host_path, got.error().to_string());
  // Nothing was fetched here, so the file is opened from its final path and not added to
  // `fetched`: a later failure must not delete a file this load did not bring.
  if (*got == net::DownloadOutcome::AlreadyPresent) return open_cached(open, path);
  fetched.add(path);
  log::event(level, kModelFileLoaderLogTarget, "Downloaded {} file {}", entry.name, file.host_path);
  return checked;
}

}  // namespace orlix::ai::onnx
