// Encoding in BinaryFormatter's order: the root first, then every object in the order in
// which a member or array slot first referred to it (a queue), strings inline at their
// first use and by reference after that.

#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/records.h"

namespace engine::nrbf {
namespace {

using namespace detail;

// Throws, so a failed encoding leaves through Run and the bytes gathered so far never reach the
// caller.
[[noreturn]] void Bad(const std::string& what) { throw std::invalid_argument("cannot write stream: " + what); }

// Encodes one stream per instance. Classes, arrays, strings and libraries draw their ids from one
// counter, so an id never stands for two things. Run moves the buffer out and leaves the counter
// and maps filled, so an instance serves a single call.
class Writer {
public:
    std::string Run(const Value& root) {
        out_.push_back(char(kHeader));
        // The root id is written before any id is handed out. It holds because nextId_ starts at 1
        // and both branches below give the root the first id.
        I32(1);   // root id
        I32(-1);  // header id, as BinaryFormatter writes it
        I32(1);
        I32(0);
        if (auto* s = root.string()) {
            out_.push_back(char(kObjectString));
            I32(NewId());
            String(*s);
        } else if (root.object() || root.array()) {
            IdOf(root);
            // Writing an object can queue more objects, so the loop ends once no new one turns up.
            // Nesting costs queue entries, not call depth, and a cycle ends because IdOf queues an
            // object only once.
            while (!queue_.empty()) {
                // The pair is copied out because pop_front destroys the front entry.
                auto [v, id] = queue_.front();
                queue_.pop_front();
                if (auto* c = v.object()) WriteClass(*c, id);
                else WriteArray(*v.array(), id);
            }
        } else {
            Bad("the root must be a class, an array or a string");
        }
        out_.push_back(char(kMessageEnd));
        return std::move(out_);
    }

private:
    int32_t NewId() { return nextId_++; }

    // Puts the value out with its low byte first on either kind of machine: int32 1 becomes 01 00
    // 00 00. A one-byte type makes the swap loop run zero times.
    template <class T> void Raw(T v) {
        if constexpr (std::endian::native == std::endian::big) {
            auto* b = reinterpret_cast<unsigned char*>(&v);
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        }
        char buf[sizeof(T)];
        std::memcpy(buf, &v, sizeof(T));
        out_.append(buf, sizeof(T));
    }
    void I32(int32_t v) { Raw(v); }
    void U8(uint8_t v) { out_.push_back(char(v)); }

    // The prefix is the length in bytes, seven bits at a time from the low end, with the high bit
    // set while more follow. For 300, the first byte is 44 | 0x80 = 0xAC and the second is 0x02.
    // The do-while makes an empty string still write its single 0 byte.
    void String(const std::string& s) {
        if (s.size() > size_t(INT32_MAX)) Bad("string too long");
        auto n = uint32_t(s.size());
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n ? (b | 0x80) : b);
        } while (n);
        out_ += s;
    }

    // The id of a class or array, queued for writing when first seen.
    int32_t IdOf(const Value& v) {
        // The key is the object's address, so identity counts, not content: two equal arrays at
        // different addresses get two ids. The value must hold a class or an array, which both
        // callers have sorted out beforehand.
        const void* key = v.object() ? static_cast<const void*>(v.object()) : static_cast<const void*>(v.array());
        auto [it, added] = objectIds_.emplace(key, 0);
        if (added) {
            it->second = NewId();
            // The id exists before the object's record does, so references may point forward, even
            // from an object to itself.
            queue_.push_back({v, it->second});
        }
        return it->second;
    }

    // The first call for a name puts a whole record into the output, so it must not happen in the
    // middle of another record. Later calls only look the id up.
    int32_t Library(const std::string& name) {
        auto it = libraryIds_.find(name);
        if (it != libraryIds_.end()) return it->second;
        int32_t id = NewId();
        libraryIds_[name] = id;
        U8(kBinaryLibrary);
        I32(id);
        String(name);
        return id;
    }
    // Library records must come before the record that names them.
    void EnsureLibrary(const TypeInfo& t) {
        if (t.type == BinaryType::Class) Library(t.library);
    }

    // Writes what a type needs beyond its type byte; types in the default case need nothing. For
    // Class, the lookup relies on EnsureLibrary having run before the record began, otherwise at()
    // throws.
    void TypeExtra(const TypeInfo& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                if (!IsValidPrimitive(uint8_t(t.primitive))) Bad("invalid primitive type");
                U8(uint8_t(t.primitive));
                break;
            case BinaryType::SystemClass: String(t.className); break;
            case BinaryType::Class:
                String(t.className);
                I32(libraryIds_.at(t.library));
                break;
            default: break;
        }
    }

    void WritePrimitive(const Primitive& p, PrimitiveType expected, const std::string& where) {
        // The callers' untyped slots carry only the raw bytes, so a value of another type would
        // shift everything after it.
        if (p.type != expected) Bad(where + ": primitive of another type");
        // std::get throws when the variant holds another alternative than the type tag claims; the
        // catch turns that into the same error as other bad input. Exceptions from Bad pass
        // through it untouched.
        try {
            switch (p.type) {
                case PrimitiveType::Boolean: U8(std::get<bool>(p.data) ? 1 : 0); break;
                case PrimitiveType::Byte: U8(std::get<uint8_t>(p.data)); break;
                case PrimitiveType::SByte: Raw(std::get<int8_t>(p.data)); break;
                case PrimitiveType::Char: {
                    // Written as UTF-8 without a length, since the lead byte tells how many
                    // follow. Surrogates have no UTF-8 form and are refused. U+20AC takes the
                    // three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
                    char32_t c = std::get<char32_t>(p.data);
                    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) Bad(where + ": invalid character");
                    if (c < 0x80) {
                        U8(uint8_t(c));
                    } else if (c < 0x800) {
                        U8(uint8_t(0xC0 | (c >> 6)));
                        U8(uint8_t(0x80 | (c & 0x3F)));
                    } else if (c < 0x10000) {
                        U8(uint8_t(0xE0 | (c >> 12)));
                        U8(uint8_t(0x80 | ((c >> 6) & 0x3F)));
                        U8(uint8_t(0x80 | (c & 0x3F)));
                    } else {
                        U8(uint8_t(0xF0 | (c >> 18)));
                        U8(uint8_t(0x80 | ((c >> 12) & 0x3F)));
                        U8(uint8_t(0x80 | ((c >> 6) & 0x3F)));
                        U8(uint8_t(0x80 | (c & 0x3F)));
                    }
                    break;
                }
                case PrimitiveType::Decimal: String(std::get<std::string>(p.data)); break;
                case PrimitiveType::Double: Raw(std::get<double>(p.data)); break;
                case PrimitiveType::Int16: Raw(std::get<int16_t>(p.data)); break;
                case PrimitiveType::Int32: Raw(std::get<int32_t>(p.data)); break;
                case PrimitiveType::Int64:
                case PrimitiveType::TimeSpan:
                case PrimitiveType::DateTime: Raw(std::get<int64_t>(p.data)); break;
                case PrimitiveType::Single: Raw(std::get<float>(p.data)); break;
                case PrimitiveType::UInt16: Raw(std::get<uint16_t>(p.data)); break;
                case PrimitiveType::UInt32: Raw(std::get<uint32_t>(p.data)); break;
                case PrimitiveType::UInt64: Raw(std::get<uint64_t>(p.data)); break;
                default: Bad(where + ": invalid primitive type");
            }
        } catch (const std::bad_variant_access&) {
            Bad(where + ": primitive data does not match its type");
        }
    }

    // A value in a slot that holds a record: null, a string, a boxed primitive or a
    // reference to an object.
    void WriteRecordValue(const Value& v, const std::string& where) {
        if (v.isNull()) {
            U8(kObjectNull);
        } else if (auto* s = v.string()) {
            // Strings are shared by content, unlike objects, so equal text from different values
            // becomes one record plus references.
            auto it = stringIds_.find(*s);
            if (it != stringIds_.end()) {
                U8(kMemberReference);
                I32(it->second);
            } else {
                int32_t id = NewId();
                stringIds_.emplace(*s, id);
                U8(kObjectString);
                I32(id);
                String(*s);
            }
        } else if (auto* p = v.primitive()) {
            U8(kMemberPrimitiveTyped);
            U8(uint8_t(p->type));
            // A boxed value has no declared type to match, so its own type is passed as the
            // expected one.
            WritePrimitive(*p, p->type, where);
        } else {
            // Only a reference goes out here, even at first sight; the object's own record follows
            // when Run reaches it in the queue.
            int32_t id = IdOf(v);
            U8(kMemberReference);
            I32(id);
        }
    }

    // Picks the shortest record for a run of nulls: one byte for a single null, two for 2 to 255,
    // five from 256 on. A run of zero writes nothing, so callers need not test, and the count is
    // reset for the next run.
    void FlushNulls(size_t& run) {
        if (run == 1) {
            U8(kObjectNull);
        } else if (run >= 2 && run <= 255) {
            U8(kNullMultiple256);
            U8(uint8_t(run));
        } else if (run > 255) {
            U8(kNullMultiple);
            I32(int32_t(run));
        }
        run = 0;
    }

    // Nulls are counted and written only when a non-null item or the end follows. For null, null,
    // "a", null the output is a run of 2, the string, then a single null.
    void WriteElements(const ArrayObject& a, const std::string& where) {
        size_t nulls = 0;
        for (auto& item : a.items) {
            if (item.isNull()) {
                ++nulls;
                continue;
            }
            FlushNulls(nulls);
            if (a.kind == ArrayKind::SingleString && !item.string()) Bad(where + ": a string array holds a non-string");
            WriteRecordValue(item, where);
        }
        // Without this last flush, trailing nulls would be lost and the array would come up short.
        FlushNulls(nulls);
    }

    // Gathers the name, library and each member's name and type, so objects of one class whose
    // member lists differ get separate full descriptions.
    static std::string MetaKey(const ClassObject& c) {
        std::string k = c.name + '\n' + c.library;
        for (auto& m : c.members) {
            k += '\n' + m.name + '\t' + char('0' + int(m.type.type)) + char(m.type.primitive) + m.type.className + '\t' +
                 m.type.library;
        }
        return k;
    }

    void WriteClass(const ClassObject& c, int32_t id) {
        // Libraries go first because their records cannot sit inside the class record. When the
        // layout is already known they were written with it, and these calls add no bytes.
        if (!c.isSystem()) Library(c.library);
        for (auto& m : c.members) EnsureLibrary(m.type);
        std::string key = MetaKey(c);
        auto known = metaIds_.find(key);
        if (known != metaIds_.end()) {
            U8(kClassWithId);
            I32(id);
            // The layout is named by the id of the first object written with it; there is no
            // separate layout id.
            I32(known->second);
        } else {
            metaIds_.emplace(key, id);
            U8(c.isSystem() ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
            I32(id);
            String(c.name);
            I32(int32_t(c.members.size()));
            // Names, type bytes and extra type data form three consecutive lists in member order,
            // so these loops cannot be merged into one.
            for (auto& m : c.members) String(m.name);
            for (auto& m : c.members) U8(uint8_t(m.type.type));
            for (auto& m : c.members) TypeExtra(m.type);
            if (!c.isSystem()) I32(libraryIds_.at(c.library));
        }
        // Values carry no names and are matched by position. Primitive members are bare bytes with
        // no room for null, while the others are records.
        for (auto& m : c.members) {
            std::string where = c.name + "." + m.name;
            if (m.type.type == BinaryType::Primitive) {
                auto* p = m.value.primitive();
                if (!p) Bad(where + ": a primitive member holds no primitive");
                WritePrimitive(*p, m.type.primitive, where);
            } else {
                WriteRecordValue(m.value, where);
            }
        }
    }

    void WriteArray(const ArrayObject& a, int32_t id) {
        const std::string where = "array " + std::to_string(id);
        // Items are stored flat, so lengths 2 and 3 need 6 items, and a zero length needs none. An
        // empty length list would leave the product at 1 and match a lone item, hence its own
        // test.
        uint64_t total = 1;
        for (int32_t l : a.lengths) {
            if (l < 0) Bad(where + ": negative length");
            total *= uint64_t(l);
        }
        if (a.lengths.empty() || total != a.items.size()) Bad(where + ": lengths do not match its items");
        switch (a.kind) {
            case ArrayKind::SinglePrimitive:
                if (a.lengths.size() != 1) Bad(where + ": a single array has one dimension");
                U8(kArraySinglePrimitive);
                I32(id);
                I32(a.lengths[0]);
                U8(uint8_t(a.element.primitive));
                for (auto& item : a.items) {
                    auto* p = item.primitive();
                    if (!p) Bad(where + ": a primitive array holds no primitive");
                    WritePrimitive(*p, a.element.primitive, where);
                }
                return;
            case ArrayKind::SingleObject:
            case ArrayKind::SingleString:
                if (a.lengths.size() != 1) Bad(where + ": a single array has one dimension");
                U8(a.kind == ArrayKind::SingleObject ? kArraySingleObject : kArraySingleString);
                I32(id);
                I32(a.lengths[0]);
                WriteElements(a, where);
                return;
            case ArrayKind::Binary: {
                // Lower bounds are written for these three shapes only; for others, lowerBounds is
                // ignored.
                bool offset = a.shape == BinaryArrayType::SingleOffset || a.shape == BinaryArrayType::JaggedOffset ||
                              a.shape == BinaryArrayType::RectangularOffset;
                if (offset && a.lowerBounds.size() != a.lengths.size()) Bad(where + ": one lower bound per rank");
                EnsureLibrary(a.element);
                U8(kBinaryArray);
                I32(id);
                U8(uint8_t(a.shape));
                I32(int32_t(a.lengths.size()));
                for (int32_t l : a.lengths) I32(l);
                if (offset)
                    for (int32_t b : a.lowerBounds) I32(b);
                U8(uint8_t(a.element.type));
                TypeExtra(a.element);
                // Primitive elements follow back to back without record bytes, so null runs are
                // impossible here.
                if (a.element.type == BinaryType::Primitive) {
                    for (auto& item : a.items) {
                        auto* p = item.primitive();
                        if (!p) Bad(where + ": a primitive array holds no primitive");
                        WritePrimitive(*p, a.element.primitive, where);
                    }
                } else {
                    WriteElements(a, where);
                }
                return;
            }
        }
    }

    std::string out_;
    int32_t nextId_ = 1;
    std::deque<std::pair<Value, int32_t>> queue_;
    std::unordered_map<const void*, int32_t> objectIds_;
    std::unordered_map<std::string, int32_t> stringIds_;
    std::map<std::string, int32_t> libraryIds_;
    // Keyed by MetaKey; the value is the id of the first object with that layout.
    std::map<std::string, int32_t> metaIds_;
};

}  // namespace

// A fresh Writer per call means ids restart at 1 and no string or layout is remembered between
// streams.
std::string Write(const Value& root) {
    return Writer().Run(root);
}

}  // namespace engine::nrbf
