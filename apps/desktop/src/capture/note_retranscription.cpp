/*
 * Transcribes the clips linked to a note again and replaces the note's main transcription with the
 * result. One Retranscribing object is taken through its steps in a fixed order, each using what
 * the earlier ones loaded or gathered. Transcription first tries a single job over a temporary WAV
 * that joins the clips, then falls back to a job for each clip; both ways fill the same
 * Retranscription. A failure while loading returns at once, whereas a run that has marked the note
 * as processing finishes through the ending chosen by the store step.
 */
#include "capture/note_retranscription.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "auth_store/auth_store.h"
#include "capture/stopped_capture.h"
#include "records/capture_text.h"
#include "enrichment/note_ai_progress.h"
#include "enrichment/note_reprocessing.h"
#include "notes/owner_scope.h"
#include "capture/stopped_recording_transcription.h"
#include "capture/transcript_segments.h"
#include "app/pooled_write.h"
#include "app/transcription_runtime.h"
#include "orlix/agent/config.h"
#include "orlix/ai/note_metadata.h"
#include "orlix/ai/note_metadata_merge.h"
#include "orlix/audio/engine/private_wav_writer.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/core/folder_containment.h"
#include "orlix/core/log.h"
#include "orlix/core/uuid.h"
#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/transcriptions.h"

namespace orlix::capture {
namespace {

constexpr std::string_view kRetranscribeTarget = "orlix_desktop::commands::retranscribe";
constexpr std::string_view kAccountChangedWhileRetranscribing =
    "Account changed while retranscription was processing. The existing note was kept.";
constexpr std::string_view kNoFreshClip =
    "No linked audio clip could be freshly transcribed. Download any encrypted original audio, check the cloud "
    "connection, and retry. The existing transcript was kept.";
constexpr std::string_view kNoUsableText =
    "The transcription provider returned no usable text. Your existing transcript was kept.";
// Samples are copied in blocks of this size, so a merge needs the same memory however long the
// clips are.
constexpr std::size_t kSampleBlock = 4096;

// Negative durations count as zero and the sum stops at the maximum. With a sum of 0 it also
// serves to turn one stored duration into an unsigned value: -5 gives 0, 60,000 stays 60,000.
std::uint64_t add_duration(std::uint64_t sum, std::int64_t duration_ms) {
  const auto add = static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration_ms));
  return sum > std::numeric_limits<std::uint64_t>::max() - add ? std::numeric_limits<std::uint64_t>::max()
                                                               : sum + add;
}

// Appends the 16-bit samples of `clip` to `writer`.
std::optional<Failure> copy_samples(audio::WavSampleReader& reader, audio::PrivateWavWriter& writer,
                                    const std::string& clip) {
  // The reader delivers 32-bit values. Narrowing them loses nothing because the caller lets only
  // 16-bit files through; a new caller must make the same check.
  std::vector<std::int32_t> block(kSampleBlock);
  std::vector<std::int16_t> samples;
  for (;;) {
    auto read = reader.read_int(block);
    if (!read) {
      return Failure(CaptureFailureKind::Failed, fmt::format("Failed to read WAV samples from {}: ", clip), read.error());
    }
    // Zero samples read means the end of this clip; the writer stays open for the next one.
    if (*read == 0) return std::nullopt;
    samples.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*read));
    if (auto written = writer.write_samples(samples); !written) {
      return Failure(CaptureFailureKind::Failed, "Failed to write merged WAV sample: ", written.error());
    }
  }
}

// What the transcriptions of one run gathered.
struct Retranscription {
  std::vector<std::string> texts;
  std::vector<std::string> errors;
  // Counts clips, not jobs: a merged job over three clips sets it to 3 while confidence_count goes
  // up by 1. Zero means that nothing new was heard, even if old texts were kept.
  std::size_t fresh_count = 0;
  // Every label seen is kept here, while `provider` and `language` hold those of the latest
  // successful job.
  std::set<std::string> providers;
  std::optional<std::string> language;
  std::optional<std::string> provider;
  double confidence_sum = 0;
  std::size_t confidence_count = 0;
  // Times count from the start of the note's first clip, not from the start of each clip.
  std::vector<stt::TranscriptionSegment> segments;

  // Called once for each successful job. The caller sets the texts, the segments and the fresh
  // count itself, since a merged job and a clip's job fill those differently.
  void add_fresh(const stt::TranscriptionOutput& result) {
    const std::string label = stt::engine_provider_name(result.from_cloud);
    providers.insert(label);
    provider = label;
    language = result.language;
    confidence_sum += result.confidence;
    ++confidence_count;
  }
  // An old clip text that is not blank stands in for a clip that could not be transcribed again.
  void keep_old_text(const db::NoteRecordingWithData& clip) {
    if (!text::is_blank(clip.transcription_text)) texts.push_back(clip.transcription_text);
  }
};

// Rows arrive through sync as well: a clip whose stored path lies outside the recordings folder is treated as
// a clip without audio here, so its file is never read nor its path repeated in a message.
void forget_paths_outside(std::vector<db::NoteRecordingWithData>& clips, const std::filesystem::path& folder) {
  for (auto& clip : clips) {
    if (clip.file_path.empty() || files::inside_folder(clip.file_path, folder)) continue;
    log::warn(kRetranscribeTarget, "Refused to read recording audio outside the recordings folder recording_id={}",
              clip.recording_id);
    // An empty path fails the later existence tests. One such clip therefore rules out the merge,
    // and in the clip by clip run it keeps its old text.
    clip.file_path.clear();
  }
}

// The jobs of one retranscription over a note's clips, gathered into a Retranscription.
class RetranscriptionRun {
 public:
  RetranscriptionRun(const app::AppHandle& app, const app::TranscriptionRuntime& runtime, std::string owner_key,
                     const agent::PrivacyConfig& privacy, std::int64_t note_id, std::stop_token stop)
      : app_(app),
        runtime_(runtime),
        owner_key_(std::move(owner_key)),
        offline_only_(!privacy.allows_cloud_calls()),
        redact_(privacy.redact_mode),
        note_id_(note_id),
        env_{app.state->steady_clock(), app.state->clock(), app.runtime, std::move(stop)} {}

  // On failure it adds only an error to `out` and returns false, so transcribe_each can go on with
  // the same object. A run that succeeds in the end may thus still report an error.
  bool transcribe_merged(const MergedNoteRecording& merged, std::size_t clips, Retranscription& out) {
    enrichment::emit_note_ai_progress(app_.platform.events, note_id_, "transcribing", 1, 1,
                          fmt::format("Merged {} clips into one retranscription", clips));
    log::info(kRetranscribeTarget,
              "Re-transcribing merged note audio via single Gladia job note_id={} clip_count={} duration_ms={} path={}",
              note_id_, clips, merged.duration_ms, merged.file.path().string());
    auto result = transcribe_batch_with_runtime(env_, runtime_, {merged.file.path(), merged.duration_ms}, owner_key_,
                                                offline_only_);
    if (!result) {
      const std::string message =
          fmt::format("Failed to re-transcribe merged note audio for note {}: {}", note_id_, result.error().text());
      log::warn(kRetranscribeTarget, "{}", log::untrusted(message));
      out.errors.push_back(message);
      return false;
    }
    keep_inside_recording(result->segments, merged.duration_ms);
    out.add_fresh(*result);
    // The one job covered every clip, so all of them count as fresh although there is a single
    // text.
    out.fresh_count = clips;
    out.texts = {result->text};
    // No shift is needed here: the merged file starts at zero and already runs across all the
    // clips.
    out.segments = std::move(result->segments);
    return true;
  }

  // The offset grows by each clip's duration even when its job failed, so later clips keep their
  // place. After clips of 60,000 and 30,000 ms the third starts at 90,000, whether or not the
  // second gave segments.
  void transcribe_each(std::span<const db::NoteRecordingWithData> clips, Retranscription& out) {
    std::uint64_t offset_ms = 0;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const auto& clip = clips[i];
      enrichment::emit_note_ai_progress(app_.platform.events, note_id_, "transcribing", i + 1, clips.size(),
                            fmt::format("Clip {}/{}", i + 1, clips.size()));
      transcribe_clip(clip, offset_ms, out);
      offset_ms = add_duration(offset_ms, clip.duration_ms);
    }
  }

 private:
  void transcribe_clip(const db::NoteRecordingWithData& clip, std::uint64_t offset_ms, Retranscription& out) {
    std::error_code ec;
    // An error from the test itself, such as an unreadable folder, counts as a missing file too.
    // The clip then adds an error and its old text, and the run goes on with the next.
    if (!std::filesystem::exists(clip.file_path, ec) || ec) {
      out.errors.push_back(fmt::format("Audio file not found: {}", clip.file_path));
      out.keep_old_text(clip);
      return;
    }
    log::info(kRetranscribeTarget, "Re-transcribing recording {} (file: {})", clip.recording_id, clip.file_path);
    const std::uint64_t duration = add_duration(0, clip.duration_ms);
    auto result = transcribe_batch_with_runtime(env_, runtime_, {clip.file_path, duration}, owner_key_, offline_only_);
    if (!result) {
      const std::string message = fmt::format("Failed to re-transcribe recording {} ({}): {}", clip.recording_id,
                                              clip.file_path, result.error().text());
      log::warn(kRetranscribeTarget, "{}", log::untrusted(message));
      out.errors.push_back(message);
      out.keep_old_text(clip);
      return;
    }
    keep_inside_recording(result->segments, duration);
    // The clip's own row gets times that count from the clip's start, so it is stored from the
    // unshifted segments; only the note's list below takes the shifted ones.
    store_clip(clip, *result);
    out.add_fresh(*result);
    ++out.fresh_count;
    out.texts.push_back(result->text);
    auto shifted = shift_segments(result->segments, offset_ms);
    out.segments.insert(out.segments.end(), std::make_move_iterator(shifted.begin()),
                        std::make_move_iterator(shifted.end()));
  }

  // A failed write is only logged. The fresh text still goes into the gathered result, so the
  // note's main transcription does not depend on this row.
  void store_clip(const db::NoteRecordingWithData& clip, const stt::TranscriptionOutput& result) {
    const db::TranscriptionResult fresh{
        .text = records::redact_if_needed(result.text, redact_),
        .language = result.language,
        .provider = stt::engine_provider_name(result.from_cloud),
        .word_timestamps = redact_ ? std::nullopt : serialize_segments_for_storage(result.segments),
        .confidence = result.confidence};
    auto stored = app::on_pooled_connection(*app_.state->db(), [&](db::Connection& conn) {
      return db::TranscriptionRepository(app_.state->clock())
          .update_result(conn, owner_key_, clip.transcription_id, fresh);
    });
    if (!stored) {
      log::warn(kRetranscribeTarget, "Failed to update transcription {} for recording {}: {}", clip.transcription_id,
                clip.recording_id, stored.error().to_string());
    }
  }

  const app::AppHandle& app_;
  const app::TranscriptionRuntime& runtime_;
  std::string owner_key_;
  bool offline_only_;
  bool redact_;
  std::int64_t note_id_;
  TranscriptionEnv env_;
};

// Folds the new text and provider into the note's metadata, read again under the content lock so that an edit
// made while the audio was transcribed is kept.
void refresh_metadata(const app::AppState& state, const std::string& owner_key, std::int64_t note_id,
                      const db::TranscriptionResult& main, bool redact) {
  ai::NoteMetadata update;
  // In redact mode raw_text stays unset, and the update carries the provider alone.
  if (!redact) update.raw_text = main.text;
  update.transcription_provider = main.provider;
  // Held across the read, the merge and the write. Releasing it between them would let another
  // holder of this lock change the note after the read, and the write would then undo that change.
  std::lock_guard content(db::notes::NOTE_CONTENT_MUTATION_LOCK);
  const db::NoteRepository notes(state.clock());
  auto written = app::on_pooled_connection(*state.db(), [&](db::Connection& conn) -> Result<db::note::Model> {
    auto note = notes.get_by_id(conn, owner_key, note_id);
    if (!note) return note.error();
    // A note deleted during the transcription ends up here; the function only logs it, and the
    // caller goes on.
    if (!*note) return error::Error::not_found("Note not found");
    return notes.replace_metadata(conn, owner_key, note_id,
                                  ai::merge_note_metadata((*note)->metadata, std::move(update)));
  });
  if (!written) {
    log::warn(kRetranscribeTarget, "Failed to refresh note metadata after retranscribe for note {}: {}", note_id,
              written.error().to_string());
  }
}

// How a retranscription that marked the note processing ends.
enum class RetranscribeEnding {
  Stored,        // the fresh transcript is stored and the note goes on to reprocessing, whose reply is the result
  NoFreshClip,   // no clip could be transcribed again: the note is marked failed and keeps its transcript
  NoUsableText,  // the jobs gave no text: the note is marked failed and keeps its transcript
  AccountMoved,  // the account changed while the audio was transcribed: the note is marked failed, nothing stored
};

using Reply = CaptureResult<notes::types::NoteResponse>;
using Step = CaptureResult<void>;

// One retranscription from the loaded note to its reply. Owns what the run loaded and gathered, and every way
// out once the note is marked processing.
class Retranscribing {
 public:
  // The token is copied into stop_ and then moved into the jobs, which works because stop_ is
  // declared, and so initialized, before jobs_.
  Retranscribing(const app::AppHandle& app, std::int64_t note_id, std::stop_token stop)
      : app_(app),
        state_(*app.state),
        store_(*state_.auth_store()),
        owner_{store_.local_owner_key(), store_.clerk_session_generation()},
        runtime_(app::TranscriptionRuntime::snapshot_for_capture(state_, owner_)),
        privacy_(state_.agent().config_copy().privacy),
        note_id_(note_id),
        stop_(stop),
        jobs_(app, runtime_, owner_.owner_key, privacy_, note_id, std::move(stop)) {}

  // Runs ahead of load, which looks the note up under this owner key. A failure does not stop the
  // run.
  void claim_owner_scope() {
    notes::ensure_local_owner_scope_logging_failure(*state_.db(), owner_.owner_key, store_.local_owner_aliases(),
                                                    fmt::format("retranscribing note {}", note_id_));
  }

  // Reads only, so any failure here leaves the note's status as it was. On success main_ and
  // clips_ are filled, and clips_ has at least one entry.
  Step load() {
    auto conn = state_.db()->acquire();
    if (!conn) return store_failure(conn.error());
    auto note = db::NoteRepository(state_.clock()).get_by_id(**conn, owner_.owner_key, note_id_);
    if (!note) return store_failure(note.error());
    // The outer result tells of a failed query, the inner optional of an absent row; the two give
    // different failure kinds.
    if (!*note) return Failure(CaptureFailureKind::NotFound, "Note not found");
    auto transcription = db::TranscriptionRepository().get_by_id(**conn, owner_.owner_key, (*note)->transcription_id);
    if (!transcription) return store_failure(transcription.error());
    if (!*transcription) return Failure(CaptureFailureKind::NotFound, "Main transcription not found");
    main_ = std::move(**transcription);
    // The clips are asked for by note id alone, so the lookup above, which includes the owner key,
    // must come first.
    auto linked = db::NoteRecordingRepository().list_with_data(**conn, note_id_);
    if (!linked) return Failure(CaptureFailureKind::Store, "Failed to load recordings: ", linked.error());
    if (linked->empty()) return Failure(CaptureFailureKind::NotFound, "No recordings linked to this note");
    clips_ = std::move(*linked);
    return {};
  }

  // Readies the clips (oldest first, none read from outside the recordings folder) and marks the note processing.
  void mark_processing() {
    // Must come before anything opens a clip, as the later steps use the stored paths as they find
    // them.
    forget_paths_outside(clips_, state_.recordings_dir());
    // This order decides both how the texts are joined and which offset each clip gets. The stable
    // sort keeps clips with the same creation time in the order the database gave them.
    std::stable_sort(clips_.begin(), clips_.end(),
                     [](const auto& a, const auto& b) { return a.created_at < b.created_at; });
    set_status(db::ProcessingStatus::Processing, std::nullopt);
    enrichment::emit_note_ai_progress(events(), note_id_, "transcribing", 0, clips_.size(),
                                      "Preparing audio retranscription");
  }

  // One job over the clips' merge when it can be built and succeeds, otherwise one job a clip.
  void transcribe() {
    if (!transcribe_merged()) jobs_.transcribe_each(clips_, out_);
  }

  RetranscribeEnding store() {
    // Kept old texts alone do not count: without one fresh clip the stored transcript stays,
    // although `texts` may not be empty.
    if (out_.fresh_count == 0) return RetranscribeEnding::NoFreshClip;
    if (out_.texts.empty()) return RetranscribeEnding::NoUsableText;
    // A blank line separates the clips' texts; a merged job has one text and gets no separator.
    const std::string joined = fmt::format("{}", fmt::join(out_.texts, "\n\n"));
    const db::TranscriptionResult fresh = fresh_main_transcription(joined);
    // Asked after the slow jobs and just before the write, since the account may have changed
    // while they ran.
    if (!owner_is_signed_in()) return RetranscribeEnding::AccountMoved;
    store_main_transcription(fresh);
    log::info(kRetranscribeTarget, "Re-transcribed note {}: {} clips, {} chars, {} errors", note_id_, clips_.size(),
              text::count_code_points(joined), out_.errors.size());
    refresh_metadata(state_, owner_.owner_key, note_id_, fresh, privacy_.redact_mode);
    log::info(kRetranscribeTarget,
              "Re-transcribe metadata refreshed for note {}: successful_retries={}, provider={}, language={}", note_id_,
              out_.fresh_count, fresh.provider, fresh.language);
    return RetranscribeEnding::Stored;
  }

  // Every way a run that marked the note processing ends.
  Reply end(RetranscribeEnding ending) {
    switch (ending) {
      case RetranscribeEnding::Stored:
        return reprocess();
      case RetranscribeEnding::NoFreshClip:
        log::warn(kRetranscribeTarget, "No linked audio clip was freshly transcribed note_id={} errors={}", note_id_,
                  log::untrusted(fmt::format("{}", fmt::join(out_.errors, "; "))));
        return fail_keeping_transcript(kNoFreshClip);
      case RetranscribeEnding::NoUsableText:
        return fail_keeping_transcript(kNoUsableText);
      case RetranscribeEnding::AccountMoved:
        set_status(db::ProcessingStatus::Failed, kAccountChangedWhileRetranscribing);
        return Failure(CaptureFailureKind::Failed, std::string(kAccountChangedWhileRetranscribing));
    }
    return Failure(CaptureFailureKind::Failed, std::string(kNoFreshClip));  // unreachable: every ending is listed
  }

 private:
  platform::EventSink& events() const { return app_.platform.events; }
  bool owner_is_signed_in() const {
    // Both values must match the ones taken at the start, so the same owner key under another
    // session generation also counts as a change.
    return store_.local_owner_key() == owner_.owner_key &&
           store_.clerk_session_generation() == owner_.session_generation;
  }

  // The note's status, best effort: a failed write changes nothing the run does next.
  void set_status(db::ProcessingStatus status, std::optional<std::string_view> error) {
    app::write_ignoring_failure(*state_.db(), [&](db::Connection& conn) {
      return db::NoteRepository(state_.clock())
          .update_processing_status(conn, owner_.owner_key, note_id_, status, error);
    });
  }

  // Already on the blocking pool: the merge runs here rather than on another worker this one would wait for.
  // The merged file is gone on return, whatever the job did.
  bool transcribe_merged() {
    // There are three outcomes: a failure, which is logged; an empty optional for fewer than two
    // clips, which is normal and not logged; and a merged file. The first two lead to the clip by
    // clip run.
    auto merged = build_merged_note_recording_wav(note_id_, clips_);
    if (!merged) {
      log::warn(kRetranscribeTarget,
                "Merged note retranscribe unavailable, falling back to per-clip retranscription note_id={} error={}",
                note_id_, log::untrusted(merged.error().text()));
      return false;
    }
    return *merged && jobs_.transcribe_merged(**merged, clips_.size(), out_);
  }

  // The main transcription's new columns: the jobs' texts joined, Gladia when any job ran there, the jobs' mean
  // confidence, and the stored row's values where no job gave one.
  db::TranscriptionResult fresh_main_transcription(const std::string& joined) const {
    const bool redact = privacy_.redact_mode;
    // Confidences of 0.9 and 0.7 sum to 1.6 and are stored as 0.8; clips that kept their old text
    // do not enter the mean. If one clip ran at "gladia" and a later one elsewhere, the label is
    // still "gladia", while the language is the later one's.
    return {.text = records::redact_if_needed(joined, redact),
            .language = out_.language.value_or(main_.language),
            .provider = out_.providers.contains("gladia") ? std::string("gladia")
                                                          : out_.provider.value_or(main_.provider),
            .word_timestamps = redact ? std::nullopt : serialize_segments_for_storage(out_.segments),
            .confidence = out_.confidence_count > 0
                              ? std::optional(static_cast<float>(out_.confidence_sum / out_.confidence_count))
                              : main_.confidence};
  }

  // Best effort: a failure is logged and the run goes on.
  void store_main_transcription(const db::TranscriptionResult& fresh) {
    auto stored = app::on_pooled_connection(*state_.db(), [&](db::Connection& conn) {
      return db::TranscriptionRepository(state_.clock()).update_result(conn, owner_.owner_key, main_.id, fresh);
    });
    if (!stored) {
      log::warn(kRetranscribeTarget, "Failed to update main transcription for note {}: {}", note_id_,
                stored.error().to_string());
    }
  }

  Reply fail_keeping_transcript(std::string_view message) {
    // The status is written before the events go out, so a listener that reads the note on
    // receiving them finds the failure, provided the write succeeded.
    set_status(db::ProcessingStatus::Failed, message);
    enrichment::emit_note_ai_progress(events(), note_id_, "failed", std::nullopt, std::nullopt, message);
    enrichment::emit_note_ai_complete(events(), note_id_);
    return Failure(CaptureFailureKind::Failed, std::string(message));
  }

  // The main transcription now holds every clip's fresh text; joining the clips' own rows again would put back
  // the old texts of a merged job.
  Reply reprocess() {
    enrichment::emit_note_ai_progress(events(), note_id_, "analysis", std::nullopt, std::nullopt,
                                      "Running AI extraction and formatting");
    // Works from the stored main transcription, so it must follow the store step. It gets the
    // owner taken at the start rather than whoever is signed in now.
    auto reprocessed = enrichment::reprocess_note_scoped(app_, note_id_, owner_, enrichment::UserContent::Replace,
                                                         enrichment::ReprocessText::MainTranscription, stop_);
    if (!reprocessed) return failure_as(CaptureFailureKind::Failed, reprocessed.error());
    return std::move(*reprocessed);
  }

  const app::AppHandle& app_;
  const app::AppState& state_;
  const auth::AuthStore& store_;
  // The order of these members matters: the owner is built from the store, the runtime from the
  // owner, and jobs_ keeps a reference to runtime_. Moving jobs_ above them would hand it members
  // not yet built.
  const app::CaptureOwnerContext owner_;
  const app::TranscriptionRuntime runtime_;
  const agent::PrivacyConfig privacy_;
  const std::int64_t note_id_;
  std::stop_token stop_;
  RetranscriptionRun jobs_;

  // What the run loaded and gathered, step by step.
  db::transcription::Model main_;
  std::vector<db::NoteRecordingWithData> clips_;
  Retranscription out_;
};

}  // namespace

// All or nothing: a clip that is missing, unreadable or of another format fails the whole merge.
// Fewer than two clips give an empty optional, as there is nothing to join.
CaptureResult<std::optional<MergedNoteRecording>> build_merged_note_recording_wav(
    std::int64_t note_id, std::span<const db::NoteRecordingWithData> clips) {
  if (clips.size() < 2) return std::optional<MergedNoteRecording>();
  // The random part of the name keeps two runs over the same note from writing to one file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / fmt::format("orlix_note_{}_retranscribe_{}.wav", note_id, uuid::new_v4());
  // Declared before the writer, so that on an error the writer closes the file before the guard removes it.
  std::optional<TemporaryAudioPath> file;
  std::optional<audio::PrivateWavWriter> writer;
  audio::WavFormat format;
  std::uint64_t duration_ms = 0;
  for (const auto& clip : clips) {
    std::error_code ec;
    if (!std::filesystem::exists(clip.file_path, ec) || ec) {
      return Failure(CaptureFailureKind::NotFound, fmt::format("Audio file not found: {}", clip.file_path));
    }
    auto reader = audio::WavSampleReader::open(clip.file_path);
    if (!reader) {
      return Failure(CaptureFailureKind::Failed, fmt::format("Failed to open WAV {}: ", clip.file_path), reader.error());
    }
    if (!reader->info().integer_pcm || reader->format() != audio::WavSampleFormat::Int16) {
      return Failure(CaptureFailureKind::Failed,
                     fmt::format("Unsupported WAV format for merged retranscribe (expected 16-bit PCM): {}",
                                 clip.file_path));
    }
    // The first clip sets the format. Samples are appended as they are, without resampling, so a
    // 16,000 Hz clip after a 48,000 Hz one would play at the wrong speed; such a mix is refused
    // below.
    if (!writer) {
      format = {.channels = reader->info().channels, .sample_rate_hz = reader->info().sample_rate_hz};
      auto created = audio::PrivateWavWriter::create(path, format);
      if (!created) return Failure(CaptureFailureKind::Failed, "Failed to create private merged WAV: ", created.error());
      // The guard is set only after the file was created, so a failed creation never deletes a
      // file that this run did not make.
      file.emplace(path);
      writer.emplace(std::move(*created));
    } else if (reader->info().channels != format.channels || reader->info().sample_rate_hz != format.sample_rate_hz) {
      return Failure(CaptureFailureKind::Failed,
                     fmt::format("Cannot merge recordings with different WAV specs: {}", clip.file_path));
    }
    if (auto failed = copy_samples(*reader, *writer, clip.file_path)) return *failed;
    // Sums the stored durations, not the samples copied, the same basis as the offsets of the clip
    // by clip run.
    duration_ms = add_duration(duration_ms, clip.duration_ms);
  }
  // The writer is set by now, because at least two clips went through the loop. Finishing comes
  // before the handover, so the receiver gets a completed file.
  if (auto done = writer->finish(); !done) {
    return Failure(CaptureFailureKind::Failed, "Failed to finalize merged WAV: ", done.error());
  }
  // Moving the guard out passes the duty to delete the file to the caller's object.
  return std::optional<MergedNoteRecording>(MergedNoteRecording{std::move(*file), duration_ms});
}

CaptureResult<notes::types::NoteResponse> retranscribe_note(const app::AppHandle& app, std::int64_t note_id,
                                                            std::stop_token stop) {
  // The constructor takes the owner, the runtime and the privacy settings once, so all the steps
  // work from the same values.
  Retranscribing run(app, note_id, std::move(stop));
  run.claim_owner_scope();
  if (auto loaded = run.load(); !loaded) return loaded.error();
  run.mark_processing();
  run.transcribe();
  return run.end(run.store());
}

}  // namespace orlix::capture
