// A received sync object's plaintext as a checked document. Nothing received reaches the local tables without
// passing decode_remote_plaintext: the JSON must be the document of the header's kind, its id the header's
// object id byte for byte, and every rule of its kind must hold. The decoder never clamps, repairs or drops
// anything: one bad set fails the workout, one bad recording the note.
//   auto doc = domain::decode_remote_plaintext(envelope.header, plaintext);   // DomainResult<RemoteDocument>
// Text limits count code points; "blank" means nothing but Unicode white space. Floats are checked after
// narrowing to 32 bits, so a number beyond the float range is not finite. Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/sync/protocol.h"
#include "sync/domain/remote_document.h"
#include "sync/domain/sync_domain_error.h"

namespace orlix::sync::domain {

// A deleted header gives DeletedDocument whatever the plaintext. Otherwise: template, settings and
// audio_manifest are UnsupportedKind; a plaintext that is not one JSON object of the kind's document (a key
// twice, a required key missing, a wrong type, an unknown recording asset state, anything but white space
// after it) is Json, with the reader's error kept; a document whose id differs from the object id, or that
// breaks a rule of its kind, is InvalidRemoteObject. Unknown keys are ignored.
Expected<RemoteDocument, SyncDomainError> decode_remote_plaintext(const SyncHeader& header, std::string_view plaintext);

// The rules of an exercise, in a set or on its own: a name that is not blank and at most 120 characters, a
// known category key of at most 20 characters, equipment of at most 80; a custom exercise has a UUID
// customSyncId and no catalogId, a catalogue one a catalogId of 1 to 100 id characters and no customSyncId.
// InvalidRemoteObject at the first broken rule.
Expected<void, SyncDomainError> validate_exercise_document(const ExerciseDocument& exercise);

// The ranges of a set's measures (each checked only when present), then its exercise's rules.
Expected<void, SyncDomainError> validate_fitness_set_document(const FitnessSetDocument& set);

// True when `text` is blank or longer than 64 characters.
bool is_blank_or_longer_than_64(std::string_view text);

}  // namespace orlix::sync::domain
