// Decoding: records are read front to back into objects registered by id; every place
// that holds an object (inline or by reference, which may point forward) is noted as a
// link. Only when the whole stream is read and the links form an acyclic graph of
// bounded depth are the links filled in, so a rejected stream never builds a graph.

#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/records.h"

namespace engine::nrbf {
namespace {

using namespace detail;
using Kind = FormatError::Kind;

std::string Hex(uint8_t b) {
    static const char* d = "0123456789ABCDEF";
    return std::string("0x") + d[b >> 4] + d[b & 15];
}

// Appends the UTF-8 form of `cp`.
void AppendUtf8(std::string& out, char32_t cp) {
    // There is no range check here, because DecodeUtf8, which supplies `cp`, yields only valid
    // code points.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Example: U+20AC becomes E2 82 AC, built from its top 4, middle 6 and low 6 bits.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid input gives U+FFFD and one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b0 = uint8_t(s[i]);
    // The leading one bits give the length: 0xE2 is 11100010, so its top four bits are 14 and the
    // sequence has 3 bytes. A stray continuation byte matches no pattern and gives 0. The caller
    // must ensure that i < s.size().
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 1) { ++i; return b0; }
    if (len == 0 || i + len > s.size()) { ++i; return 0xFFFD; }
    // Keeps the payload bits of the lead byte. For E2 82 AC this gives 2, and the two continuation
    // bytes turn it into 0x82 and then 0x20AC.
    char32_t cp = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    static const char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum of 0x80), surrogates
    // and values past U+10FFFF. Only one byte is skipped, so the bytes after it are examined
    // afresh.
    if (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
    i += len;
    return cp;
}

// Invalid UTF-8 becomes U+FFFD, as .NET's decoder does, so that every string we hand on
// is valid text.
std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    // The result can outgrow this reservation, since one bad byte becomes the three bytes of
    // U+FFFD.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) AppendUtf8(out, DecodeUtf8(s, i));
    return out;
}

// The layout part of a class record, kept apart from the member values so that later ClassWithId
// records can share it. When `types` is filled it runs parallel to `names`.
struct ClassMeta {
    std::string name;
    std::string library;
    std::vector<std::string> names;
    std::vector<TypeInfo> types;  // empty when the record carried no member types
};

// Decodes one stream in one Run: the cursor `pos_` only moves forward, apart from PeekId, and the
// tables filled on the way are never reset. The input must outlive the reader, because `in_` is
// only a view.
class Reader {
public:
    Reader(std::string_view in, const ReadLimits& lim) : in_(in), lim_(lim) {}

    Value Run() {
        int32_t rootId = ReadHeader();
        for (;;) {
            size_t at = pos_;
            uint8_t r = U8();
            if (r == kMessageEnd) break;
            switch (r) {
                case kBinaryLibrary: ReadLibrary(); break;
                // A top-level string sits in no slot, so no link is made; references find it
                // through its id.
                case kObjectString: ReadString(0, nullptr); break;
                case kClassWithId: case kSystemClassWithMembers: case kClassWithMembers:
                case kSystemClassWithMembersAndTypes: case kClassWithMembersAndTypes:
                    ReadClass(r, 1); break;
                case kBinaryArray: case kArraySinglePrimitive: case kArraySingleObject: case kArraySingleString:
                    ReadArray(r, 1); break;
                default: Unexpected(r, at);
            }
        }
        Value root;
        // Root id 0, or any root id in a stream without objects, leaves `root` null. A nonzero id
        // that is absent while other objects exist is an error. Linking `root` like any other slot
        // lets the loop below fill it.
        if (objects_.count(rootId)) {
            links_.push_back({0, &root, rootId});
        } else if (rootId != 0 && !objects_.empty()) {
            throw FormatError(Kind::Invalid, pos_, "root object " + std::to_string(rootId) + " is missing");
        }
        // This must come before the links are filled: a cycle of shared_ptr would never be freed,
        // and a very long chain would be destroyed by equally deep recursion.
        CheckGraph();
        // Copying a Value copies its shared_ptr, so slots with the same target share one class or
        // array, while a string is duplicated into each slot.
        for (auto& l : links_) *l.slot = objects_.at(l.target);
        return root;
    }

private:
    // Apart from Run's local root, `slot` points into the `members` or `items` vector of an object
    // that `objects_` keeps alive. Those vectors must not be resized once reading their elements
    // has begun, or the pointer dangles.
    struct Link {
        int32_t owner;   // 0 for the root
        Value* slot;
        int32_t target;
    };

    [[noreturn]] void Truncated() const {
        throw FormatError(Kind::Truncated, in_.size(), "truncated at byte " + std::to_string(in_.size()));
    }
    [[noreturn]] void Unexpected(uint8_t r, size_t at) const {
        throw FormatError(Kind::UnexpectedRecord, at,
                          "unexpected record " + Hex(r) + " (" + RecordName(r) + ") at byte " + std::to_string(at));
    }
    [[noreturn]] void Invalid(const std::string& what, size_t at) const {
        throw FormatError(Kind::Invalid, at, what + " at byte " + std::to_string(at));
    }
    size_t Remaining() const { return in_.size() - pos_; }
    void Need(size_t n) const {
        // Compares with the bytes left instead of adding n to `pos_`, a sum that could wrap for a
        // huge n.
        if (n > Remaining()) Truncated();
    }

    uint8_t U8() {
        Need(1);
        return uint8_t(in_[pos_++]);
    }
    // Reads a little-endian value. memcpy copes with any alignment of `pos_`, and the bytes are
    // swapped on a big-endian host.
    template <class T> T Raw() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, in_.data() + pos_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) {
            auto* b = reinterpret_cast<unsigned char*>(&v);
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        }
        pos_ += sizeof(T);
        return v;
    }
    int32_t I32() { return Raw<int32_t>(); }
    // Reads a signed count and refuses negative ones, so callers can cast the result to an
    // unsigned type without it turning huge.
    int32_t Count(const char* what) {
        size_t at = pos_;
        int32_t n = I32();
        if (n < 0) Invalid(std::string("negative ") + what + " " + std::to_string(n), at);
        return n;
    }

    std::string LengthPrefixed() {
        size_t at = pos_;
        uint32_t len = 0;
        // Each byte carries seven bits, lowest group first, and its high bit says that another
        // follows: AC 02 gives 0x2C + (2 << 7) = 300. Shift 28 belongs to the fifth byte, the last
        // one allowed.
        for (int shift = 0;; shift += 7) {
            if (shift > 28) Invalid("string length longer than five bytes", at);
            uint8_t b = U8();
            len |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > uint32_t(std::numeric_limits<int32_t>::max())) Invalid("string length out of range", at);
        // Without this check substr would quietly return a shorter string at the end of the input.
        Need(len);
        std::string s = SanitizeUtf8(in_.substr(pos_, len));
        // Advances by the encoded length, which can differ from s.size() once invalid bytes have
        // been replaced.
        pos_ += len;
        return s;
    }

    // The header takes 17 bytes, the type byte and four 32-bit integers. The version starts at 1 +
    // 4 + 4 = 9, which is the offset reported when it does not match.
    int32_t ReadHeader() {
        if (in_.empty()) throw FormatError(Kind::NotNrbf, 0, "not an MS-NRBF stream (empty)");
        if (uint8_t(in_[0]) != kHeader)
            throw FormatError(Kind::NotNrbf, 0, "not an MS-NRBF stream (first byte " + Hex(uint8_t(in_[0])) + ")");
        pos_ = 1;
        int32_t root = I32();
        I32();  // header id, meaningless for an object graph
        int32_t major = I32(), minor = I32();
        if (major != 1 || minor != 0)
            throw FormatError(Kind::NotNrbf, 9,
                              "not an MS-NRBF stream (version " + std::to_string(major) + "." + std::to_string(minor) + ")");
        return root;
    }

    // Enters a class, array or string into `objects_` under its id. Id 0 is refused because links
    // use owner 0 for the root. Libraries count towards the same limit but live in their own id
    // map.
    void Register(int32_t id, Value v, size_t at) {
        if (id == 0) Invalid("object id 0", at);
        if (objects_.size() + libraries_.size() >= lim_.maxObjects)
            throw FormatError(Kind::TooLarge, at, "too many objects (more than " + std::to_string(lim_.maxObjects) + ")");
        if (!objects_.emplace(id, std::move(v)).second) Invalid("duplicate object id " + std::to_string(id), at);
    }

    void ReadLibrary() {
        size_t at = pos_;
        int32_t id = I32();
        std::string name = LengthPrefixed();
        if (objects_.size() + libraries_.size() >= lim_.maxObjects)
            throw FormatError(Kind::TooLarge, at, "too many objects");
        if (!libraries_.emplace(id, std::move(name)).second) Invalid("duplicate library id " + std::to_string(id), at);
    }

    const std::string& Library(int32_t id, size_t at) {
        auto it = libraries_.find(id);
        // Libraries are resolved at once, so their record must come earlier in the stream than the
        // class or type that names them. Object references, by contrast, may point forward.
        if (it == libraries_.end()) Invalid("unknown library id " + std::to_string(id), at);
        return it->second;
    }

    // A BinaryObjectString record after its type byte; fills `slot` when given.
    void ReadString(int32_t owner, Value* slot) {
        size_t at = pos_;
        int32_t id = I32();
        std::string s = LengthPrefixed();
        Register(id, Value(std::move(s)), at);
        // The text is not put into the slot here; it arrives with all other links, from the same
        // entry that later references to this id use.
        if (slot) links_.push_back({owner, slot, id});
    }

    TypeInfo ReadTypeInfo(BinaryType t, size_t at) {
        TypeInfo ti;
        ti.type = t;
        switch (t) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
                size_t pat = pos_;
                uint8_t p = U8();
                if (!IsValidPrimitive(p)) Invalid("invalid primitive type " + std::to_string(p), pat);
                ti.primitive = PrimitiveType(p);
                break;
            }
            case BinaryType::SystemClass: ti.className = LengthPrefixed(); break;
            case BinaryType::Class: {
                ti.className = LengthPrefixed();
                size_t lat = pos_;
                ti.library = Library(I32(), lat);
                break;
            }
            case BinaryType::String: case BinaryType::Object: case BinaryType::ObjectArray: case BinaryType::StringArray:
                break;
            default: Invalid("invalid member type " + std::to_string(int(t)), at);
        }
        return ti;
    }

    BinaryType ReadBinaryType() {
        size_t at = pos_;
        uint8_t b = U8();
        // The BinaryType values run from 0 to 7 without a gap, so this range check is enough
        // before the cast.
        if (b > 7) Invalid("invalid member type " + std::to_string(b), at);
        return BinaryType(b);
    }

    void ReadClass(uint8_t r, int depth) {
        // The caller has already consumed the type byte, so errors about the whole record point
        // one byte back.
        size_t at = pos_ - 1;
        if (depth > lim_.maxDepth) Invalid("records nested too deeply", at);
        int32_t id = I32();
        std::shared_ptr<const ClassMeta> meta;
        if (r == kClassWithId) {
            size_t mat = pos_;
            int32_t metaId = I32();
            auto it = metas_.find(metaId);
            // `metas_` has only the ids of records that carried their own layout. The id of an
            // object that was itself read from a ClassWithId record is not accepted here.
            if (it == metas_.end()) Invalid("ClassWithId refers to unknown class metadata " + std::to_string(metaId), mat);
            meta = it->second;
        } else {
            auto m = std::make_shared<ClassMeta>();
            m->name = LengthPrefixed();
            int32_t n = Count("member count");
            // Each name takes at least its length byte, so a count above the bytes left cannot be
            // met. Checking first keeps reserve from allocating memory for a false count.
            if (size_t(n) > Remaining()) Truncated();
            m->names.reserve(size_t(n));
            for (int32_t i = 0; i < n; ++i) m->names.push_back(LengthPrefixed());
            bool typed = r == kClassWithMembersAndTypes || r == kSystemClassWithMembersAndTypes;
            if (typed) {
                std::vector<BinaryType> bt;
                Need(size_t(n));
                // The stream lists the type bytes of all members first and then the extra data of
                // those types that have any, hence two loops.
                for (int32_t i = 0; i < n; ++i) bt.push_back(ReadBinaryType());
                for (int32_t i = 0; i < n; ++i) m->types.push_back(ReadTypeInfo(bt[size_t(i)], pos_));
            }
            if (r == kClassWithMembersAndTypes || r == kClassWithMembers) {
                size_t lat = pos_;
                m->library = Library(I32(), lat);
            }
            // Stored before the members are read, so that a nested object of the same class can
            // already refer to this layout by ClassWithId.
            metas_[id] = m;
            meta = m;
        }
        auto obj = std::make_shared<ClassObject>();
        obj->name = meta->name;
        obj->library = meta->library;
        // Sized once, before any member is read, because links keep the addresses of these values.
        obj->members.resize(meta->names.size());
        // Registered while the members are still empty, so a nested record that reuses this id is
        // caught as a duplicate. The map shares the object through its pointer and sees the
        // members filled in later.
        Register(id, Value(obj), at);
        for (size_t i = 0; i < meta->names.size(); ++i) {
            Member& m = obj->members[i];
            m.name = meta->names[i];
            // Without member types each value is a complete record. With them, a Primitive is bare
            // bytes with no record byte in front, and everything else is again a record. The room
            // of 1 lets a null run fill no more than this member.
            if (meta->types.empty()) {
                m.type = TypeInfo::Obj();
                ReadValueRecord(id, m.value, depth, 1);
            } else {
                m.type = meta->types[i];
                if (m.type.type == BinaryType::Primitive) m.value = ReadPrimitive(m.type.primitive);
                else ReadValueRecord(id, m.value, depth, 1);
            }
        }
    }

    void AddElements(uint64_t n, size_t at) {
        // The sum runs over the whole stream, so many modest arrays reach the limit just as one
        // huge array does.
        elements_ += n;
        if (elements_ > lim_.maxElements)
            throw FormatError(Kind::TooLarge, at, "arrays too large (more than " + std::to_string(lim_.maxElements) + " elements)");
    }

    void ReadArray(uint8_t r, int depth) {
        size_t at = pos_ - 1;
        if (depth > lim_.maxDepth) Invalid("records nested too deeply", at);
        auto arr = std::make_shared<ArrayObject>();
        int32_t id = I32();
        uint64_t total = 0;
        if (r == kBinaryArray) {
            arr->kind = ArrayKind::Binary;
            size_t sat = pos_;
            uint8_t shape = U8();
            if (shape > 5) Invalid("invalid array shape " + std::to_string(shape), sat);
            arr->shape = BinaryArrayType(shape);
            size_t rat = pos_;
            int32_t rank = I32();
            if (rank < 1 || rank > 32) Invalid("invalid array rank " + std::to_string(rank), rat);
            total = 1;
            for (int32_t i = 0; i < rank; ++i) {
                int32_t len = Count("array length");
                arr->lengths.push_back(len);
                total *= uint64_t(len);
                // Checked after each factor to keep the product from overflowing: with the default
                // limit of 4,000,000 and a length below 2^31, the next product stays under 2^53.
                // AddElements throws here, as `total` alone is already above the limit.
                if (total > lim_.maxElements) AddElements(total, at);
            }
            // Shapes 3 to 5 are the offset variants, which carry one lower bound per rank after
            // the lengths.
            if (shape >= 3)
                for (int32_t i = 0; i < rank; ++i) arr->lowerBounds.push_back(I32());
            BinaryType bt = ReadBinaryType();
            arr->element = ReadTypeInfo(bt, pos_);
        } else {
            int32_t len = Count("array length");
            arr->lengths.push_back(len);
            total = uint64_t(len);
            if (r == kArraySinglePrimitive) {
                arr->kind = ArrayKind::SinglePrimitive;
                size_t pat = pos_;
                uint8_t p = U8();
                if (!IsValidPrimitive(p)) Invalid("invalid primitive type " + std::to_string(p), pat);
                arr->element = TypeInfo::Prim(PrimitiveType(p));
            } else if (r == kArraySingleString) {
                arr->kind = ArrayKind::SingleString;
                arr->element = TypeInfo::Str();
            } else {
                arr->kind = ArrayKind::SingleObject;
                arr->element = TypeInfo::Obj();
            }
        }
        bool raw = arr->element.type == BinaryType::Primitive;
        // Bare primitives have a known minimum size: 1,000 Int32 values need 4,000 bytes. Other
        // arrays cannot be tested this way, because a null run fills many slots from a few bytes.
        if (raw && total * uint64_t(PrimitiveMinSize(arr->element.primitive)) > Remaining()) Truncated();
        // The limit has to be applied before resize, so that a false length is rejected without
        // allocating its slots.
        AddElements(total, at);
        arr->items.resize(size_t(total));
        Register(id, Value(arr), at);
        for (size_t i = 0; i < arr->items.size();) {
            if (raw) {
                arr->items[i++] = ReadPrimitive(arr->element.primitive);
            } else {
                // The result is at least 1, so the loop always advances. In an array of 5, a
                // string followed by a null run of 4 ends it after two passes.
                size_t filled = ReadValueRecord(id, arr->items[i], depth, arr->items.size() - i);
                i += filled;
            }
        }
    }

    // One value record in a member or array slot; null-multiple records fill up to
    // `room` slots (and are refused where room is 1, outside arrays). Returns the slots used.
    size_t ReadValueRecord(int32_t owner, Value& slot, int depth, size_t room) {
        for (;;) {
            size_t at = pos_;
            uint8_t r = U8();
            switch (r) {
                // A library record may stand in front of the value and fills no slot, so the loop
                // goes on to the next record.
                case kBinaryLibrary: ReadLibrary(); continue;
                case kObjectNull: slot = Value(); return 1;
                case kObjectString: ReadString(owner, &slot); return 1;
                case kMemberReference: {
                    int32_t target = I32();
                    // The target is not looked up yet, since it may come later in the stream;
                    // CheckGraph tests that it exists.
                    links_.push_back({owner, &slot, target});
                    return 1;
                }
                case kMemberPrimitiveTyped: {
                    size_t pat = pos_;
                    uint8_t p = U8();
                    if (!IsValidPrimitive(p)) Invalid("invalid primitive type " + std::to_string(p), pat);
                    slot = ReadPrimitive(PrimitiveType(p));
                    return 1;
                }
                case kNullMultiple256:
                case kNullMultiple: {
                    size_t n = r == kNullMultiple256 ? U8() : size_t(uint32_t(Count("null count")));
                    // A run of 0 would keep ReadArray's loop from advancing, and one longer than
                    // `room` would claim slots past the end.
                    if (n < 1 || n > room) Invalid("null run of " + std::to_string(n) + " overruns its array", at);
                    return n;  // slots are null already
                }
                case kClassWithId: case kSystemClassWithMembers: case kClassWithMembers:
                case kSystemClassWithMembersAndTypes: case kClassWithMembersAndTypes: {
                    // ReadClass consumes the id itself and returns nothing, so the id is peeked
                    // first to have it for the link.
                    int32_t id = PeekId();
                    ReadClass(r, depth + 1);
                    links_.push_back({owner, &slot, id});
                    return 1;
                }
                case kBinaryArray: case kArraySinglePrimitive: case kArraySingleObject: case kArraySingleString: {
                    int32_t id = PeekId();
                    ReadArray(r, depth + 1);
                    links_.push_back({owner, &slot, id});
                    return 1;
                }
                default: Unexpected(r, at);
            }
        }
    }

    // Works only directly after the type byte, where both class and array records have their id.
    int32_t PeekId() {
        size_t at = pos_;
        int32_t id = I32();
        pos_ = at;
        return id;
    }

    Primitive ReadPrimitive(PrimitiveType t) {
        Primitive p;
        p.type = t;
        switch (t) {
            case PrimitiveType::Boolean: p.data = U8() != 0; break;
            case PrimitiveType::Byte: p.data = U8(); break;
            case PrimitiveType::SByte: p.data = Raw<int8_t>(); break;
            case PrimitiveType::Char: {
                size_t at = pos_;
                Need(1);
                auto b0 = uint8_t(in_[pos_]);
                // The length is worked out here as well, so that input ending inside a character
                // is reported as truncated and not as invalid.
                size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
                if (len == 0) Invalid("invalid character", at);
                Need(len);
                size_t i = 0;
                char32_t cp = DecodeUtf8(in_.substr(pos_, len), i);
                // A bad sequence advances i by just one byte. Testing i and not `cp` lets a
                // genuine U+FFFD through, which is encoded in three bytes and advances i by 3.
                if (i != len) Invalid("invalid character", at);
                pos_ += len;
                p.data = cp;
                break;
            }
            case PrimitiveType::Decimal: p.data = LengthPrefixed(); break;
            case PrimitiveType::Double: p.data = Raw<double>(); break;
            case PrimitiveType::Int16: p.data = Raw<int16_t>(); break;
            case PrimitiveType::Int32: p.data = Raw<int32_t>(); break;
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: p.data = Raw<int64_t>(); break;
            case PrimitiveType::Single: p.data = Raw<float>(); break;
            case PrimitiveType::UInt16: p.data = Raw<uint16_t>(); break;
            case PrimitiveType::UInt32: p.data = Raw<uint32_t>(); break;
            case PrimitiveType::UInt64: p.data = Raw<uint64_t>(); break;
            // Reached for Null and String. The callers vet type bytes with IsValidPrimitive before
            // they get here.
            default: Invalid("invalid primitive type " + std::to_string(int(t)), pos_);
        }
        return p;
    }

    // Every link must name an object; objects (classes and arrays) must not reach
    // themselves, and no chain from the root may be deeper than the limit.
    void CheckGraph() {
        std::unordered_map<int32_t, std::vector<int32_t>> edges;
        for (auto& l : links_) {
            if (!objects_.count(l.target))
                throw FormatError(Kind::Invalid, pos_, "reference to missing object " + std::to_string(l.target));
            // The root link is still tested for a missing target but adds no edge, because owner 0
            // is no object.
            if (l.owner != 0) edges[l.owner].push_back(l.target);
        }
        // Iterative depth-first walk: 1 = on the path, 2 = done (its depth known).
        std::unordered_map<int32_t, int> state, depth;
        // Starting from every owner also covers objects that the root does not reach. Finished
        // ones are skipped, so a shared object is walked only once.
        for (auto& [start, _] : edges) {
            if (state[start] == 2) continue;
            struct Frame { int32_t id; size_t next; };
            std::vector<Frame> stack{{start, 0}};
            state[start] = 1;
            while (!stack.empty()) {
                Frame& f = stack.back();
                auto it = edges.find(f.id);
                if (it != edges.end() && f.next < it->second.size()) {
                    int32_t t = it->second[f.next++];
                    int& s = state[t];
                    // A target that is still on the path leads back to itself. One in state 2 is
                    // merely shared and is fine.
                    if (s == 1)
                        throw FormatError(Kind::Invalid, pos_, "object " + std::to_string(t) + " refers to itself through a cycle");
                    if (s == 0) {
                        s = 1;
                        // push_back may move the frames and leave `f` dangling, so the loop has to
                        // continue and fetch the top again.
                        stack.push_back({t, 0});
                    }
                    continue;
                }
                // All targets are finished by now, so their depths are known. With links 1 to 2, 1
                // to 3 and 2 to 3, object 3 gets depth 1, object 2 gets 2 and object 1 gets 3.
                // Strings count as a level too.
                int d = 1;
                if (it != edges.end())
                    for (int32_t t : it->second) d = std::max(d, depth[t] + 1);
                if (d > lim_.maxGraphDepth)
                    throw FormatError(Kind::TooLarge, pos_, "object graph deeper than " + std::to_string(lim_.maxGraphDepth));
                depth[f.id] = d;
                state[f.id] = 2;
                stack.pop_back();
            }
        }
    }

    std::string_view in_;
    size_t pos_ = 0;
    ReadLimits lim_;
    std::map<int32_t, std::string> libraries_;
    std::map<int32_t, std::shared_ptr<const ClassMeta>> metas_;
    // Holds everything decoded until the reader is destroyed; objects that the returned root does
    // not reach are freed with it.
    std::unordered_map<int32_t, Value> objects_;
    std::vector<Link> links_;
    uint64_t elements_ = 0;
};

}  // namespace

Value Read(std::string_view bytes, const ReadLimits& limits) {
    // The temporary reader dies with this statement, and with it the slot pointers; the returned
    // value keeps its graph alive through shared_ptr.
    return Reader(bytes, limits).Run();
}

}  // namespace engine::nrbf
