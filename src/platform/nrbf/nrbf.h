#pragma once
// A reader and writer for the .NET Remoting binary format (MS-NRBF), the stream that
// .NET's BinaryFormatter writes. It knows nothing of any game record: a stream becomes a
// graph of classes, arrays, strings and primitives, and such a graph becomes a stream.
//
// Shared objects stay shared: a class or array reached through two references is one
// object (one shared_ptr). Strings are plain values; the writer writes equal strings
// once and refers to them by id, as BinaryFormatter does with interned literals.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::nrbf {

enum class PrimitiveType : uint8_t {
    Boolean = 1, Byte = 2, Char = 3, Decimal = 5, Double = 6, Int16 = 7, Int32 = 8, Int64 = 9,
    SByte = 10, Single = 11, TimeSpan = 12, DateTime = 13, UInt16 = 14, UInt32 = 15, UInt64 = 16,
    Null = 17, String = 18,
};

// How a class member or an array element is typed in the stream.
enum class BinaryType : uint8_t {
    Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, ObjectArray = 5,
    StringArray = 6, PrimitiveArray = 7,
};

struct TypeInfo {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
    std::string className;                           // SystemClass and Class
    std::string library;                             // Class: the library's full name

    static TypeInfo Prim(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo Str() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
    static TypeInfo Obj() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
    static TypeInfo System(std::string name) { return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}}; }
    static TypeInfo Class(std::string name, std::string lib) {
        return {BinaryType::Class, PrimitiveType::Null, std::move(name), std::move(lib)};
    }
    static TypeInfo StrArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, {}}; }
    static TypeInfo ObjArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}; }
    static TypeInfo PrimArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    bool operator==(const TypeInfo&) const = default;
};

// A primitive value. Char holds a code point, Decimal its decimal text, TimeSpan and
// DateTime their raw 64-bit words.
struct Primitive {
    using Data = std::variant<bool, uint8_t, char32_t, std::string, double, int16_t, int32_t, int64_t,
                              int8_t, float, uint16_t, uint32_t, uint64_t>;
    PrimitiveType type = PrimitiveType::Int32;
    Data data = int32_t{0};

    static Primitive Bool(bool v) { return {PrimitiveType::Boolean, v}; }
    static Primitive Int32(int32_t v) { return {PrimitiveType::Int32, v}; }
    static Primitive Single(float v) { return {PrimitiveType::Single, v}; }
    static Primitive Double(double v) { return {PrimitiveType::Double, v}; }
    static Primitive Int64(int64_t v) { return {PrimitiveType::Int64, v}; }
    // Bitwise equality (so that NaN equals the same NaN).
    bool operator==(const Primitive& o) const;
};

struct ClassObject;
struct ArrayObject;
using ClassPtr = std::shared_ptr<ClassObject>;
using ArrayPtr = std::shared_ptr<ArrayObject>;

struct Value {
    std::variant<std::monostate, Primitive, std::string, ClassPtr, ArrayPtr> v;

    Value() = default;
    Value(Primitive p) : v(std::move(p)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(ClassPtr c) : v(std::move(c)) {}
    Value(ArrayPtr a) : v(std::move(a)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    const Primitive* primitive() const { return std::get_if<Primitive>(&v); }
    const std::string* string() const { return std::get_if<std::string>(&v); }
    const ClassObject* object() const {
        auto* p = std::get_if<ClassPtr>(&v);
        return p ? p->get() : nullptr;
    }
    const ArrayObject* array() const {
        auto* p = std::get_if<ArrayPtr>(&v);
        return p ? p->get() : nullptr;
    }
};

struct Member {
    std::string name;
    TypeInfo type;
    Value value;
};

struct ClassObject {
    std::string name;     // full type name, e.g. "System.Collections.Generic.List`1[[...]]"
    std::string library;  // the library's full name; empty for system classes
    std::vector<Member> members;

    bool isSystem() const { return library.empty(); }
    // The member of that name, or null.
    const Member* Find(std::string_view member) const;
};

enum class ArrayKind : uint8_t {
    SinglePrimitive,  // one dimension of primitives, values written raw
    SingleObject,     // one dimension of objects
    SingleString,     // one dimension of strings
    Binary,           // any shape, elements of `element` type
};

enum class BinaryArrayType : uint8_t {
    Single = 0, Jagged = 1, Rectangular = 2, SingleOffset = 3, JaggedOffset = 4, RectangularOffset = 5,
};

struct ArrayObject {
    ArrayKind kind = ArrayKind::SingleObject;
    BinaryArrayType shape = BinaryArrayType::Single;  // Binary only
    std::vector<int32_t> lengths;                     // one per rank
    std::vector<int32_t> lowerBounds;                 // one per rank; Binary *Offset shapes only
    TypeInfo element = TypeInfo::Obj();               // Binary, and the primitive of SinglePrimitive
    std::vector<Value> items;                         // row-major, product of lengths
};

// A damaged or unsupported stream. `offset` is the byte where reading stopped.
class FormatError : public std::runtime_error {
public:
    enum class Kind { NotNrbf, Truncated, UnexpectedRecord, Invalid, TooLarge };
    FormatError(Kind kind, size_t offset, const std::string& message)
        : std::runtime_error(message), kind_(kind), offset_(offset) {}
    Kind kind() const { return kind_; }
    size_t offset() const { return offset_; }

private:
    Kind kind_;
    size_t offset_;
};

// Bounds against hostile input; a stream beyond them is rejected, never half-read.
struct ReadLimits {
    int maxDepth = 64;                 // nesting of inline records
    int maxGraphDepth = 1000;          // longest chain of references from the root
    size_t maxObjects = 1'000'000;     // objects, strings and libraries with an id
    size_t maxElements = 4'000'000;    // array slots over the whole stream
};

// Decodes one stream: header, records, end record. The root may be null (a header whose
// root id names no object). Throws FormatError.
Value Read(std::string_view bytes, const ReadLimits& limits = {});

// Encodes `root` (a class, an array or a string) as one stream the way BinaryFormatter
// does: root id 1, libraries from the same id counter, objects reached through a member
// written after their referrer, full metadata on the first object of each class and
// ClassWithId on later ones, runs of nulls in arrays as null-multiple records.
// Throws std::invalid_argument for a graph it cannot write (a cycle is fine).
std::string Write(const Value& root);

// Human-readable name of a record type byte, for messages.
std::string RecordName(uint8_t recordType);

}  // namespace engine::nrbf
