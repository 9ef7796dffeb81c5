// The speech-model commands: the local model sizes with their download state, downloading one of them (with
// progress and completion events), the languages of the configured engine, and whether any transcription is
// possible now. A download does not rebuild the transcription service: a service built while the model was
// missing keeps its local engine off until it is rebuilt.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/agent_services.h"
#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "commands/all.h"
#include "commands/args.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "orlix/stt/whisper/whisper_model.h"
#include "orlix/stt/whisper/whisper_model_download.h"

namespace orlix::commands {
namespace {

constexpr std::string_view kDownloadProgressEvent = "whisper-model-download-progress";
constexpr std::string_view kDownloadCompleteEvent = "whisper-model-download-complete";

// The catalogue record of `model` with its download state: {"id","filename","sizeBytes","speedFactor",
// "downloaded","path"}.
std::string model_info_json(stt::WhisperModel model, const std::filesystem::path& models_dir) {
  const auto& entry = stt::model_entry(model);
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("id", entry.id);
  object.field_str("filename", entry.file_name);
  object.field_u64("sizeBytes", entry.size_bytes);
  object.field_f32("speedFactor", entry.speed_factor);
  object.field_bool("downloaded", stt::model_exists(model, models_dir));
  object.field_str("path", text::utf8::replace_invalid((models_dir / entry.file_name).native()));
  object.close();
  return out;
}

Reply list_whisper_models(const CommandCall& call) {
  const auto& models_dir = call.app.state->models_dir();
  if (!models_dir) return CommandError(std::string(app::kStorageLayoutNotInitialized));
  std::string out = "[";
  for (const auto model : stt::kWhisperModels) {
    if (out.size() > 1) out += ',';
    out += model_info_json(model, *models_dir);
  }
  return records::JsonText{out + "]"};
}

void download_whisper_model(PendingCall call) {
  auto name = require_string(call.call(), "model");
  if (!name) return call.answer(name.error());
  const auto model = stt::model_from_str(*name);
  if (!model) return call.answer(CommandError(fmt::format("Unknown model '{}'", *name)));
  const auto& models_dir = call.app().state->models_dir();
  if (!models_dir) return call.answer(CommandError(std::string(app::kStorageLayoutNotInitialized)));
  // The transfer and the model check block for as long as the file takes.
  call.app().runtime.run_blocking([call, model = *model, models_dir = *models_dir] {
    auto& events = call.app().platform.events;
    const std::string id(stt::model_entry(model).id);
    auto progress = [&events, &id](std::uint64_t written, std::uint64_t total) {
      std::string payload;
      json::ObjectWriter object(payload);
      object.field_str("model", id);
      object.field_u64("downloaded", written);
      object.field_u64("total", total);
      object.close();
      (void)events.emit_json(kDownloadProgressEvent, payload);
    };
    auto path = call.app().state->whisper_model_downloader().download(model, models_dir, progress,
                                                                       call.stop_token());
    if (!path) return call.answer(CommandError(path.error()));
    std::string info = model_info_json(model, models_dir);
    (void)events.emit_json(kDownloadCompleteEvent, info);
    call.answer(records::JsonText{std::move(info)});
  });
}

Reply get_supported_languages(const CommandCall& call) {
  std::vector<std::string> languages;
  if (const auto& service = call.app.state->transcription_service()) {
    languages = service->with_engine([](stt::HybridEngine* engine) {
      return engine != nullptr ? engine->supported_languages() : std::vector<std::string>{};
    });
  }
  return records::JsonText{json::string_list_to_json(languages)};
}

void is_transcription_available(PendingCall call) {
  // The cloud engine's availability check is a request.
  call.app().runtime.run_blocking([call] {
    const auto& state = call.app().state;
    const bool authenticated = state->auth_store()->has_cached_access_token();
    const auto& service = state->transcription_service();
    log::debug(app::kAppTarget, "is_transcription_available: authenticated={}, local_service={}", authenticated,
               service != nullptr);
    if (authenticated) return call.answer(records::JsonText::of(true));
    if (!service) return call.answer(records::JsonText::of(false));
    const bool available = service->with_engine([](stt::HybridEngine* engine) {
      if (engine == nullptr) return false;
      const bool answer = engine->is_available();
      log::debug(app::kAppTarget, "Local transcription is_available={}", answer);
      return answer;
    });
    call.answer(records::JsonText::of(available));
  });
}

}  // namespace

void register_whisper_commands(CommandRegistry& registry) {
  // list_whisper_models {} -> the four catalogue records in order, each with "downloaded" and "path";
  // "Storage layout not initialized".
  registry.add("list_whisper_models", list_whisper_models);
  // download_whisper_model {model} -> the model's record once its file is in place; emits the progress events
  // after every chunk and the completion event; "Unknown model '{}'" before any request.
  registry.add("download_whisper_model", download_whisper_model);
  // get_supported_languages {} -> the configured engine's language codes; [] without an engine.
  registry.add("get_supported_languages", get_supported_languages);
  // is_transcription_available {} -> true when signed in, else whether the local service's engine can run.
  registry.add("is_transcription_available", is_transcription_available);
}

}  // namespace orlix::commands
