/*
 * Compares primitives, looks up class members and turns type codes into names, sizes and a
 * validity test. The reader uses IsValidPrimitive to vet a type byte before casting it,
 * PrimitiveMinSize to reject a primitive array that cannot fit in the bytes left, and RecordName
 * to word its errors. Nothing here keeps state.
 */
#include <cstring>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/records.h"

namespace engine::nrbf {

bool Primitive::operator==(const Primitive& o) const {
    // The index check has to come first, because std::get below throws if `o` holds another
    // alternative.
    if (type != o.type || data.index() != o.data.index()) return false;
    if (auto* f = std::get_if<float>(&data)) {
        float g = std::get<float>(o.data);
        // Unlike ==, comparing bytes tells 0.0f from -0.0f, whose sign bits differ.
        return std::memcmp(f, &g, sizeof g) == 0;
    }
    if (auto* d = std::get_if<double>(&data)) {
        double e = std::get<double>(o.data);
        return std::memcmp(d, &e, sizeof e) == 0;
    }
    return data == o.data;
}

const Member* ClassObject::Find(std::string_view member) const {
    // With duplicate names the first one wins. The returned pointer goes stale if `members` is
    // resized.
    for (auto& m : members)
        if (m.name == member) return &m;
    return nullptr;
}

std::string RecordName(uint8_t r) {
    using namespace detail;
    switch (r) {
        case kHeader: return "SerializationHeader";
        case kClassWithId: return "ClassWithId";
        case kSystemClassWithMembers: return "SystemClassWithMembers";
        case kClassWithMembers: return "ClassWithMembers";
        case kSystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
        case kClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
        case kObjectString: return "BinaryObjectString";
        case kBinaryArray: return "BinaryArray";
        case kMemberPrimitiveTyped: return "MemberPrimitiveTyped";
        case kMemberReference: return "MemberReference";
        case kObjectNull: return "ObjectNull";
        case kMessageEnd: return "MessageEnd";
        case kBinaryLibrary: return "BinaryLibrary";
        case kNullMultiple256: return "ObjectNullMultiple256";
        case kNullMultiple: return "ObjectNullMultiple";
        case kArraySinglePrimitive: return "ArraySinglePrimitive";
        case kArraySingleObject: return "ArraySingleObject";
        case kArraySingleString: return "ArraySingleString";
        case kMethodCall: return "MethodCall";
        case kMethodReturn: return "MethodReturn";
        default: return "unknown";
    }
}

namespace detail {

// A lower bound on the bytes a value takes in the stream, not its actual size: a Char takes one to
// four bytes, and a Decimal has at least its length byte.
int PrimitiveMinSize(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
        case PrimitiveType::String: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        case PrimitiveType::Null: return 0;
    }
    return 1;
}

bool IsValidPrimitive(uint8_t t) {
    // Codes 17 (Null) and 18 (String) are refused although the enum has them, since the reader's
    // ReadPrimitive has no case for them; 4 has no enumerator.
    return (t >= 1 && t <= 16 && t != 4);
}

}  // namespace detail
}  // namespace engine::nrbf
