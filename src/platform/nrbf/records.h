#pragma once
// Record type bytes of the stream and small helpers shared by the reader and the writer.

#include <cstdint>

#include "platform/nrbf/nrbf.h"

namespace engine::nrbf::detail {

enum Record : uint8_t {
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kObjectString = 6,
    kBinaryArray = 7,
    kMemberPrimitiveTyped = 8,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kNullMultiple256 = 13,
    kNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
    kMethodCall = 21,
    kMethodReturn = 22,
};

// Bytes a primitive takes at least (Char, Decimal and String vary).
int PrimitiveMinSize(PrimitiveType t);
bool IsValidPrimitive(uint8_t t);  // a type a value can have (not Null or String)

}  // namespace engine::nrbf::detail
