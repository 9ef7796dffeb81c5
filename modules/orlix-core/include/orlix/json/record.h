// Declarative records, enumerations and tagged choices: each type declares its name, keys and kinds once, and
// the text reader, the value reader and the writer all follow that one declaration.
//
//   struct Tag { std::string name; std::optional<float> confidence; std::vector<std::string> aliases; };
//   template <> struct json::Record<Tag> {
//     static constexpr std::string_view name = "Tag";                 // "struct Tag" in error texts
//     static constexpr auto fields = std::tuple{json::required("name", &Tag::name),
//         json::optional("confidence", &Tag::confidence), json::defaulted("aliases", &Tag::aliases)};
//   };
//   Result<Tag> a = json::from_text<Tag>(text);  Result<Tag> b = json::from_value<Tag>(v);  json::to_text(tag);
//
// Field kinds: required (absent: "missing field `k`"), optional (std::optional member; absent or null is none),
// defaulted (absent: the default; json::defaulted("k", &T::m, 10) or a callable giving the value names one other
// than the value-initialised M{}). Null is accepted only where the member type accepts it (std::optional,
// json::Value). Modifiers: .also_accepts("otherKey") reads the field under a second key as well (both keys in one
// object are "duplicate field `k`" with the first key); .omitted_when_absent() leaves an absent optional out when
// writing instead of writing null; .read_with<C>() reads and writes the member with C::read / C::write
// (templates over the member type) instead of Codec<M>, e.g. json::BoundedList below.
//
// Optional members of Record<T>:
//   static constexpr std::string_view expecting = "struct variant PushItemResult::Applied";  // instead of "struct {name}"
//   static constexpr bool deny_unknown_fields = true;  // "unknown field `x`, expected one of `a`, `b`, `c`"
//   static constexpr bool object_only = true;          // refuse the array form with invalid type, wanted expecting
//
// Reading (both readers; the text reader also checks duplicates):
//   object form: keys compared exactly; unknown keys skipped (their values must still be well-formed); a field met
//     twice is "duplicate field `k`"; at the end the first required field not met, in declared order, is
//     "missing field `k`"; optional fields not met are none, defaulted ones take their default;
//   array form: elements are the fields in declared order; when the array ends early each remaining defaulted
//     field takes its default and the first other field fails with "invalid length {i}, expected struct {Name}
//     with {N} elements", i being that field's position.
// Writing: one object, members in declared order, absent optionals as null, enumerations as their wire names.
//
// Enumerations: the i-th wire name belongs to the enumerator whose value is i. Read from a string or from an
// object whose single key is the name and whose value is null; an unknown name fails with
// "unknown variant `x`, expected ..." listing all names, unless a catch-all enumerator is declared:
//   enum class Priority { High, Medium, Low };
//   template <> struct json::Enum<Priority> {
//     static constexpr std::string_view names[] = {"high", "medium", "low"};
//     // static constexpr Priority catch_all = Priority::Low;   // every other name reads as Low
//   };
//
// Tagged choices: a std::variant whose alternatives are records, written {"wire name": record}:
//   using PushItemResult = std::variant<Applied, AlreadyApplied, Conflict>;
//   template <> struct json::Choice<PushItemResult> {
//     static constexpr std::string_view names[] = {"applied", "already_applied", "conflict"};
//   };
// A bare known name fails with "invalid type: unit variant, expected struct variant"; the value of the single key is
// read as the alternative's record (object or array form in text; object only from a json::Value).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "orlix/json/codec.h"
#include "orlix/json/convert.h"
#include "orlix/json/read_errors.h"
#include "orlix/json/reader.h"
#include "orlix/json/writer.h"

namespace orlix::json {

template <class T>
struct Record;
template <class E>
struct Enum;
template <class V>
struct Choice;

enum class Presence { Required, Optional, Defaulted };

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The default of a defaulted field without one of its own: the value-initialised member.
struct ValueInitialised {};

// Reads and writes a member with its Codec.
struct UseCodec {
  template <class M>
  static bool read(Reader& r, M& out) { return Codec<M>::read(r, out); }
  template <class M>
  static void write(std::string& out, const M& v) { Codec<M>::write(out, v); }
};

}  // namespace detail

// One field of a record. Built with json::required / json::optional / json::defaulted.
template <class Owner, class M, class Fallback = detail::ValueInitialised, class Via = detail::UseCodec>
struct Field {
  using owner_type = Owner;
  using member_type = M;
  using via = Via;

  std::string_view key;
  M Owner::*member;
  Presence presence;
  Fallback fallback{};
  std::string_view alias{};
  bool omit_if_absent = false;

  constexpr Field also_accepts(std::string_view other_key) const {
    Field f = *this;
    f.alias = other_key;
    return f;
  }
  constexpr Field omitted_when_absent() const {
    static_assert(detail::IsOptional<M>::value, "only an optional member can be left out");
    Field f = *this;
    f.omit_if_absent = true;
    return f;
  }
  template <class C>
  constexpr Field<Owner, M, Fallback, C> read_with() const {
    return {key, member, presence, fallback, alias, omit_if_absent};
  }

  bool matches(std::string_view k) const { return k == key || (!alias.empty() && k == alias); }

  M default_value() const {
    if constexpr (std::is_same_v<Fallback, detail::ValueInitialised>) {
      return M{};
    } else if constexpr (std::is_invocable_r_v<M, const Fallback&>) {
      return fallback();
    } else {
      return M(fallback);
    }
  }
};

template <class Owner, class M>
constexpr Field<Owner, M> required(std::string_view key, M Owner::*member) {
  return {key, member, Presence::Required};
}

template <class Owner, class M>
constexpr Field<Owner, M> optional(std::string_view key, M Owner::*member) {
  static_assert(detail::IsOptional<M>::value, "an optional field needs a std::optional member");
  return {key, member, Presence::Optional};
}

template <class Owner, class M>
constexpr Field<Owner, M> defaulted(std::string_view key, M Owner::*member) {
  return {key, member, Presence::Defaulted};
}

template <class Owner, class M, class D>
constexpr Field<Owner, M, D> defaulted(std::string_view key, M Owner::*member, D fallback) {
  return {key, member, Presence::Defaulted, fallback};
}

// Reads a list of at most Limit::max elements (std::vector<T>, or std::optional of one); one more fails the list
// with "invalid length {max + 1}, expected at most {max} {Limit::noun}", placed when the list closes.
//   struct AskTurns { static constexpr std::size_t max = 12;
//                     static constexpr std::string_view noun = "bounded Ask conversation turns"; };
//   json::optional("history", &AskInput::history).read_with<json::BoundedList<AskTurns>>()
template <class Limit>
struct BoundedList {
  template <class M>
  static bool read(Reader& r, M& out) {
    if constexpr (detail::IsOptional<M>::value) {
      bool was_null = false;
      if (!r.read_null(was_null)) return false;
      if (was_null) {
        out.reset();
        return true;
      }
      return read(r, out.emplace());
    } else {
      const std::string expecting = "at most " + std::to_string(Limit::max) + " " + std::string(Limit::noun);
      out.clear();
      if (!r.begin_array(expecting)) return false;
      for (;;) {
        bool present = false;
        if (!r.next_element(present) || !present) break;
        typename M::value_type element{};
        if (!Codec<typename M::value_type>::read(r, element)) break;
        if (out.size() == Limit::max) {
          r.fail_record(errors::invalid_length(out.size() + 1, expecting));
          break;
        }
        out.push_back(std::move(element));
      }
      return r.end_array();
    }
  }
  template <class M>
  static void write(std::string& out, const M& v) { Codec<M>::write(out, v); }
};

namespace detail {

template <class T>
concept IsRecord = requires { Record<T>::fields; Record<T>::name; };
template <class E>
concept IsEnum = std::is_enum_v<E> && requires { Enum<E>::names; };
template <class V>
concept IsChoice = requires { Choice<V>::names; };

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T>
constexpr bool denies_unknown_fields() {
  if constexpr (requires { Record<T>::deny_unknown_fields; }) {
    return Record<T>::deny_unknown_fields;
  } else {
    return false;
  }
}

template <class T>
constexpr bool object_only() {
  if constexpr (requires { Record<T>::object_only; }) {
    return Record<T>::object_only;
  } else {
    return false;
  }
}

// "struct {name}", or the record's own expecting text; built at compile time.
template <class T>
struct Expecting {
  static constexpr std::string_view prefix = "struct ";
  static constexpr std::size_t size = prefix.size() + Record<T>::name.size();
  static constexpr std::array<char, size> chars = [] {
    std::array<char, size> a{};
    std::size_t i = 0;
    for (char c : prefix) a[i++] = c;
    for (char c : Record<T>::name) a[i++] = c;
    return a;
  }();
  static constexpr std::string_view value() {
    if constexpr (requires { Record<T>::expecting; }) {
      return Record<T>::expecting;
    } else {
      return {chars.data(), size};
    }
  }
};

template <class T>
constexpr std::array<std::string_view, field_count<T>> field_keys() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                    Record<T>::fields);
}

// Calls fn(field) for the index-th field; false when fn does or the index is out of range.
template <class T, class Fn>
bool with_field(std::size_t index, Fn&& fn) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool ok = false;
    (void)((index == I ? (ok = fn(std::get<I>(Record<T>::fields)), true) : false) || ...);
    return ok;
  }(std::make_index_sequence<field_count<T>>{});
}

template <class T>
std::optional<std::size_t> field_index(std::string_view key) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> std::optional<std::size_t> {
    std::optional<std::size_t> found;
    (void)((std::get<I>(Record<T>::fields).matches(key) ? (found = I, true) : false) || ...);
    return found;
  }(std::make_index_sequence<field_count<T>>{});
}

template <class F, class Owner>
bool read_field(Reader& r, const F& f, Owner& out) {
  return F::via::read(r, out.*(f.member));
}

// The members of an object, after begin_record / begin_object. Does not close the object.
template <class T>
bool read_members(Reader& r, T& out) {
  std::array<bool, field_count<T>> seen{};
  std::string key;
  for (;;) {
    bool present = false;
    if (!r.next_key(key, present)) return false;
    if (!present) break;
    const auto index = field_index<T>(key);
    if (!index) {
      if constexpr (denies_unknown_fields<T>()) {
        static constexpr auto kKeys = field_keys<T>();
        return r.fail_record(errors::unknown_field(key, kKeys));
      }
      if (!r.begin_member_value() || !r.skip_value()) return false;
      continue;
    }
    if (seen[*index]) return r.fail_record(errors::duplicate_field(field_keys<T>()[*index]));
    seen[*index] = true;
    if (!r.begin_member_value()) return false;
    if (!with_field<T>(*index, [&](const auto& f) { return read_field(r, f, out); })) return false;
  }
  return std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        auto settle = [&](const auto& field) {
          const bool met = seen[i++];
          if (met) return true;
          switch (field.presence) {
            case Presence::Required: return r.fail_record(errors::missing_field(field.key));
            case Presence::Optional: out.*(field.member) = {}; return true;
            case Presence::Defaulted: out.*(field.member) = field.default_value(); return true;
          }
          return false;
        };
        return (settle(f) && ...);
      },
      Record<T>::fields);
}

// The elements of an array holding the fields in declared order. Does not close the array.
template <class T>
bool read_elements(Reader& r, T& out, std::string_view expecting) {
  return std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        auto one = [&](const auto& field) {
          const std::size_t position = i++;
          bool present = false;
          if (!r.next_element(present)) return false;
          if (present) return read_field(r, field, out);
          if (field.presence == Presence::Defaulted) {
            out.*(field.member) = field.default_value();
            return true;
          }
          return r.fail_record(errors::invalid_length(position, errors::with_elements(expecting, field_count<T>)));
        };
        return (one(f) && ...);
      },
      Record<T>::fields);
}

// The body of a record whose opening bracket has been read, and its closing.
template <class T>
bool read_record_body(Reader& r, T& out, Reader::Shape shape, std::string_view expecting) {
  if (shape == Reader::Shape::Object) {
    (void)read_members(r, out);
    return r.end_object();
  }
  (void)read_elements(r, out, expecting);
  return r.end_array();
}

template <class T>
void write_record(std::string& out, const T& v) {
  ObjectWriter object(out);
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& field) {
          const auto& member = v.*(field.member);
          if constexpr (IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
            if (field.omit_if_absent && !member) return;
          }
          std::remove_cvref_t<decltype(field)>::via::write(object.key(field.key), member);
        };
        (one(f), ...);
      },
      Record<T>::fields);
  object.close();
}

template <class Names>
std::optional<std::size_t> name_index(const Names& names, std::string_view name) {
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

}  // namespace detail

// The wire name of an enumerator.
template <detail::IsEnum E>
std::string_view enum_name(E value) {
  return Enum<E>::names[static_cast<std::size_t>(value)];
}

// The enumerator of a wire name (exact, case-sensitive), the catch-all for unknown names where one is declared.
template <detail::IsEnum E>
std::optional<E> enum_from_name(std::string_view name) {
  if (auto i = detail::name_index(Enum<E>::names, name)) return static_cast<E>(*i);
  if constexpr (requires { Enum<E>::catch_all; }) {
    return Enum<E>::catch_all;
  } else {
    return std::nullopt;
  }
}

template <detail::IsRecord T>
struct Codec<T> {
  static bool read(Reader& r, T& out) {
    constexpr std::string_view expecting = detail::Expecting<T>::value();
    Reader::Shape shape = Reader::Shape::Object;
    if constexpr (detail::object_only<T>()) {
      if (!r.begin_object(expecting)) return false;
    } else {
      if (!r.begin_record(shape, expecting)) return false;
    }
    return detail::read_record_body(r, out, shape, expecting);
  }
  static void write(std::string& out, const T& v) { detail::write_record(out, v); }
};

template <detail::IsEnum E>
struct Codec<E> {
  static bool read(Reader& r, E& out) {
    std::string name;
    bool object_form = false;
    if (!r.begin_enum(name, object_form)) return false;
    const auto value = enum_from_name<E>(name);
    if (!value) return r.fail_value(errors::unknown_variant(name, std::span<const std::string_view>(Enum<E>::names)));
    if (object_form && !(r.begin_payload() && r.read_unit() && r.end_enum())) return false;
    out = *value;
    return true;
  }
  static void write(std::string& out, E v) { write_string(out, enum_name(v)); }
};

template <detail::IsChoice V>
struct Codec<V> {
  static bool read(Reader& r, V& out) {
    std::string name;
    bool object_form = false;
    if (!r.begin_enum(name, object_form)) return false;
    const auto index = detail::name_index(Choice<V>::names, name);
    if (!index) {
      return r.fail_value(errors::unknown_variant(name, std::span<const std::string_view>(Choice<V>::names)));
    }
    if (!object_form) return r.fail_record(errors::invalid_type(Unexpected::unit_variant(), "struct variant"));
    if (!r.begin_payload()) return false;
    const bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool result = false;
      (void)((*index == I ? (result = read_alternative<I>(r, out), true) : false) || ...);
      return result;
    }(std::make_index_sequence<std::variant_size_v<V>>{});
    return ok && r.end_enum();
  }

  static void write(std::string& out, const V& v) {
    ObjectWriter object(out);
    std::visit([&](const auto& alternative) {
      Codec<std::remove_cvref_t<decltype(alternative)>>::write(object.key(Choice<V>::names[v.index()]), alternative);
    }, v);
    object.close();
  }

 private:
  template <std::size_t I>
  static bool read_alternative(Reader& r, V& out) {
    using Alternative = std::variant_alternative_t<I, V>;
    constexpr std::string_view expecting = detail::Expecting<Alternative>::value();
    Reader::Shape shape = Reader::Shape::Object;
    if (!r.begin_variant_record(shape, expecting)) return false;
    return detail::read_record_body(r, out.template emplace<I>(), shape, expecting);
  }
};

}  // namespace orlix::json
