/*
 * Checks the MS-NRBF reader and writer from three sides. A graph built in memory must survive
 * Write and Read with its sharing intact, streams laid out by hand are read or compared byte for
 * byte with the writer's output, and damaged streams must raise FormatError. RichGraph feeds both
 * the round trip and the random damage test, so a value kind added there is covered by both. In
 * the hand-built streams ids link the records, so changing one means changing the references and
 * metadata ids that use it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/nrbf_bytes.h"

using namespace engine::nrbf;
using nrbf_test::Bytes;

namespace {

const std::string kLib = "Game, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

ClassPtr MakeClass(std::string name, std::string lib, std::vector<Member> members) {
    auto c = std::make_shared<ClassObject>();
    c->name = std::move(name);
    c->library = std::move(lib);
    c->members = std::move(members);
    return c;
}

ArrayPtr MakeArray(ArrayKind kind, TypeInfo element, std::vector<Value> items) {
    auto a = std::make_shared<ArrayObject>();
    a->kind = kind;
    a->element = std::move(element);
    a->lengths = {int32_t(items.size())};
    a->items = std::move(items);
    return a;
}

// Each call makes a new object. To put one team in several places, reuse the returned pointer,
// since the tests compare identity as well as content.
ClassPtr Team(const std::string& name, int points) {
    return MakeClass("team", kLib,
                     {{"name", TypeInfo::Str(), Value(name)},
                      {"points", TypeInfo::Prim(PrimitiveType::Int32), Value(Primitive::Int32(points))}});
}

// Deep structural equality; `same` maps objects of `a` to those of `b` so that sharing
// must match too.
bool Equal(const Value& a, const Value& b, std::map<const void*, const void*>& same) {
    if (a.v.index() != b.v.index()) return false;
    if (a.isNull()) return true;
    // RichGraph holds a NaN, so the round trip test depends on Primitive's == counting two such
    // values as equal.
    if (auto* p = a.primitive()) return *p == *b.primitive();
    if (auto* s = a.string()) return *s == *b.string();
    const void* ka = a.object() ? (const void*)a.object() : (const void*)a.array();
    const void* kb = b.object() ? (const void*)b.object() : (const void*)b.array();
    // On a second visit to an object of `a`, only the counterpart met first will do. An equal copy
    // in `b` fails, which is how lost sharing is found.
    auto it = same.find(ka);
    if (it != same.end()) return it->second == kb;
    // Recorded before the members are compared, so a loop back to this object is answered by the
    // map and does not recurse forever.
    same[ka] = kb;
    if (auto* c = a.object()) {
        auto* d = b.object();
        if (c->name != d->name || c->library != d->library || c->members.size() != d->members.size()) return false;
        for (size_t i = 0; i < c->members.size(); ++i)
            if (c->members[i].name != d->members[i].name || !(c->members[i].type == d->members[i].type) ||
                !Equal(c->members[i].value, d->members[i].value, same))
                return false;
        return true;
    }
    auto* x = a.array();
    auto* y = b.array();
    if (x->kind != y->kind || x->shape != y->shape || x->lengths != y->lengths || x->lowerBounds != y->lowerBounds ||
        !(x->element == y->element) || x->items.size() != y->items.size())
        return false;
    for (size_t i = 0; i < x->items.size(); ++i)
        if (!Equal(x->items[i], y->items[i], same)) return false;
    return true;
}

bool Equal(const Value& a, const Value& b) {
    std::map<const void*, const void*> same;
    return Equal(a, b, same);
}

// A graph with every kind of array, every primitive, shared objects and null runs.
Value RichGraph() {
    auto shared = Team("Shared", 7);
    std::vector<Value> many;
    many.push_back(Value(shared));
    // 300 nulls do not fit one record 13, whose count is a single byte; record 14 has a 32-bit
    // count.
    for (int i = 0; i < 300; ++i) many.emplace_back();  // one long null run
    many.push_back(Value(Team("Other", 1)));
    many.emplace_back();  // a single null
    // The two equal strings exercise sharing: the writer emits a text once and refers to it
    // afterwards, as WritesInBinaryFormatterOrder shows. The fourth item has characters of two,
    // three and four UTF-8 bytes, so its byte length differs from its character count.
    std::vector<Value> strings = {Value(std::string("a")), Value(), Value(), Value(std::string("ä∑😀")),
                                  Value(std::string("a"))};
    std::vector<Value> prims;
    for (int i = 0; i < 5; ++i) prims.emplace_back(Primitive{PrimitiveType::Byte, uint8_t(250 + i)});

    auto rect = std::make_shared<ArrayObject>();
    rect->kind = ArrayKind::Binary;
    rect->shape = BinaryArrayType::RectangularOffset;
    // Two rows of three give the six items pushed below, stored flat. With the lower bounds, the
    // indexes run from 1 to 2 and from -1 to 1.
    rect->lengths = {2, 3};
    rect->lowerBounds = {1, -1};
    rect->element = TypeInfo::Prim(PrimitiveType::Double);
    for (int i = 0; i < 6; ++i) rect->items.emplace_back(Primitive::Double(i * 0.5));

    auto teams = std::make_shared<ArrayObject>();
    teams->kind = ArrayKind::Binary;
    teams->element = TypeInfo::Class("team", kLib);
    teams->lengths = {3};
    teams->items = {Value(shared), Value(), Value(Team("Third", 3))};

    std::vector<Member> prim = {
        {"b", TypeInfo::Prim(PrimitiveType::Boolean), Value(Primitive::Bool(true))},
        {"u8", TypeInfo::Prim(PrimitiveType::Byte), Value(Primitive{PrimitiveType::Byte, uint8_t(255)})},
        {"c", TypeInfo::Prim(PrimitiveType::Char), Value(Primitive{PrimitiveType::Char, char32_t(0x20AC)})},
        {"m", TypeInfo::Prim(PrimitiveType::Decimal), Value(Primitive{PrimitiveType::Decimal, std::string("-1.25")})},
        {"d", TypeInfo::Prim(PrimitiveType::Double), Value(Primitive::Double(-0.0))},
        {"i16", TypeInfo::Prim(PrimitiveType::Int16), Value(Primitive{PrimitiveType::Int16, int16_t(-32768)})},
        {"i32", TypeInfo::Prim(PrimitiveType::Int32), Value(Primitive::Int32(std::numeric_limits<int32_t>::min()))},
        {"i64", TypeInfo::Prim(PrimitiveType::Int64), Value(Primitive::Int64(std::numeric_limits<int64_t>::max()))},
        {"s8", TypeInfo::Prim(PrimitiveType::SByte), Value(Primitive{PrimitiveType::SByte, int8_t(-5)})},
        {"f", TypeInfo::Prim(PrimitiveType::Single), Value(Primitive::Single(std::numeric_limits<float>::quiet_NaN()))},
        {"ts", TypeInfo::Prim(PrimitiveType::TimeSpan), Value(Primitive{PrimitiveType::TimeSpan, int64_t(1)})},
        {"dt", TypeInfo::Prim(PrimitiveType::DateTime), Value(Primitive{PrimitiveType::DateTime, int64_t(-2)})},
        {"u16", TypeInfo::Prim(PrimitiveType::UInt16), Value(Primitive{PrimitiveType::UInt16, uint16_t(65535)})},
        {"u32", TypeInfo::Prim(PrimitiveType::UInt32), Value(Primitive{PrimitiveType::UInt32, uint32_t(4000000000u)})},
        {"u64", TypeInfo::Prim(PrimitiveType::UInt64), Value(Primitive{PrimitiveType::UInt64, uint64_t(1) << 63})},
    };
    std::vector<Member> members = std::move(prim);
    // A primitive in a member declared as Object has to carry its own type in the stream, unlike
    // the typed members above.
    members.push_back({"boxed", TypeInfo::Obj(), Value(Primitive::Single(2.5f))});
    members.push_back({"objects", TypeInfo::ObjArray(), Value(MakeArray(ArrayKind::SingleObject, TypeInfo::Obj(), many))});
    members.push_back({"strings", TypeInfo::StrArray(), Value(MakeArray(ArrayKind::SingleString, TypeInfo::Str(), strings))});
    members.push_back({"bytes", TypeInfo::PrimArray(PrimitiveType::Byte),
                       Value(MakeArray(ArrayKind::SinglePrimitive, TypeInfo::Prim(PrimitiveType::Byte), prims))});
    members.push_back({"grid", TypeInfo::Obj(), Value(rect)});
    members.push_back({"teams", TypeInfo::Class("team[]", kLib), Value(teams)});
    members.push_back({"again", TypeInfo::Class("team", kLib), Value(shared)});
    members.push_back({"none", TypeInfo::Str(), Value()});
    members.push_back({"sys", TypeInfo::System("System.Thing"),
                       Value(MakeClass("System.Thing", "", {{"x", TypeInfo::Str(), Value(std::string("a"))}}))});
    return Value(MakeClass("root", kLib, std::move(members)));
}

}  // namespace

TEST(Nrbf, RoundTripKeepsValuesAndSharing) {
    Value g = RichGraph();
    std::string bytes = Write(g);
    Value back = Read(bytes);
    EXPECT_TRUE(Equal(g, back));
    // The team reached through three places is one object after reading.
    auto* root = back.object();
    auto* objects = root->Find("objects")->value.array();
    auto* teams = root->Find("teams")->value.array();
    EXPECT_EQ(objects->items[0].object(), root->Find("again")->value.object());
    EXPECT_EQ(teams->items[0].object(), root->Find("again")->value.object());
    // And writing what was read gives the same bytes.
    EXPECT_EQ(Write(back), bytes);
}

// What BinaryFormatter writes for `class holder { List<team> a; List<team> b; }` where
// both lists hold the same team: references point forward, the second team and the
// second list reuse metadata through ClassWithId, and spare capacity is a null run.
TEST(Nrbf, ReadsBinaryFormatterStyleListsWithSharedRecords) {
    const std::string list = "System.Collections.Generic.List`1[[team, " + kLib + "]]";
    Bytes b;
    b.header(1).library(2, kLib);
    // Record 5 gives the class id 1, its member names, one type code per member (3 is a system
    // class), the extra data for those types, and library id 2. The member values follow in the
    // same order.
    b.u8(5).i32(1).str("holder").i32(2).str("a").str("b").u8(3).u8(3).str(list).str(list).i32(2);
    b.ref(3).ref(4);
    // List a: _items, _size, _version.
    b.u8(4).i32(3).str(list).i32(3).str("_items").str("_size").str("_version");
    // Codes 4, 0, 0 mean class, primitive, primitive; their extra data is `team[]` from library 2
    // and then Int32 (8) twice. Record 4 stops there, since a system class has no library id.
    b.u8(4).u8(0).u8(0).str("team[]").i32(2).u8(8).u8(8);
    b.ref(5).i32(2).i32(2);
    // Record 1 takes names and types from object 3, so only the values follow: item array 6, size
    // 1, version 1.
    b.u8(1).i32(4).i32(3).ref(6).i32(1).i32(1);  // list b, metadata of list a
    // a._items: BinaryArray single, rank 1, length 4, of class team.
    b.u8(7).i32(5).u8(0).i32(1).i32(4).u8(4).str("team").i32(2);
    b.ref(7).ref(8).u8(13).u8(2);
    b.u8(7).i32(6).u8(0).i32(1).i32(1).u8(4).str("team").i32(2).ref(8);
    // Object 7 is the first team and carries the names and types; object 8 borrows them by id.
    b.u8(5).i32(7).str("team").i32(2).str("name").str("points").u8(1).u8(0).u8(8).i32(2);
    b.string(9, "Chariot").i32(10);
    b.u8(1).i32(8).i32(7).ref(9).i32(4);  // second team, its name shared with the first
    b.end();

    Value v = Read(b.s);
    auto* holder = v.object();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name, "holder");
    EXPECT_EQ(holder->library, kLib);
    auto* a = holder->Find("a")->value.object();
    auto* bl = holder->Find("b")->value.object();
    ASSERT_TRUE(a && bl);
    EXPECT_EQ(bl->name, list);
    EXPECT_TRUE(bl->isSystem());
    auto* aItems = a->Find("_items")->value.array();
    auto* bItems = bl->Find("_items")->value.array();
    ASSERT_EQ(aItems->items.size(), 4u);
    EXPECT_TRUE(aItems->items[2].isNull() && aItems->items[3].isNull());
    // Object 8 is referenced from both item arrays, so both lists must give the same pointer.
    EXPECT_EQ(aItems->items[1].object(), bItems->items[0].object());
    auto* second = aItems->items[1].object();
    EXPECT_EQ(*second->Find("name")->value.string(), "Chariot");
    EXPECT_EQ(std::get<int32_t>(second->Find("points")->value.primitive()->data), 4);
    EXPECT_EQ(aItems->element, TypeInfo::Class("team", kLib));
}

// Streams without member types, boxed primitives, a library record in a member slot and
// arrays of every single-dimension kind.
TEST(Nrbf, ReadsUntypedClassesAndBoxedValues) {
    Bytes b;
    b.header(1);
    // Record 2 lists member names without types, so each value must be a record that says what it
    // is, such as 8 for a primitive with its type code or 6 for a string.
    b.u8(2).i32(1).str("System.Box").i32(4).str("x").str("s").str("o").str("p");
    b.u8(8).u8(11).f32(1.5f);  // boxed Single
    b.string(2, "hi");
    // The library record does not fill the member slot; the class after it does, and that class
    // names library 3.
    b.library(3, kLib).u8(3).i32(4).str("inner").i32(1).str("y").i32(3).u8(8).u8(1).u8(1);
    b.u8(15).i32(5).i32(3).u8(7).u8(1).u8(0).u8(2).u8(0).u8(3).u8(0);  // short[] {1,2,3}
    b.end();
    Value v = Read(b.s);
    auto* box = v.object();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::get<float>(box->Find("x")->value.primitive()->data), 1.5f);
    EXPECT_EQ(*box->Find("s")->value.string(), "hi");
    auto* inner = box->Find("o")->value.object();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->library, kLib);
    EXPECT_EQ(std::get<bool>(inner->Find("y")->value.primitive()->data), true);
    auto* shorts = box->Find("p")->value.array();
    ASSERT_NE(shorts, nullptr);
    EXPECT_EQ(shorts->kind, ArrayKind::SinglePrimitive);
    EXPECT_EQ(std::get<int16_t>(shorts->items[2].primitive()->data), 3);
}

TEST(Nrbf, WritesInBinaryFormatterOrder) {
    auto t1 = Team("A", 1), t2 = Team("A", 2);
    auto arr = std::make_shared<ArrayObject>();
    arr->kind = ArrayKind::Binary;
    arr->element = TypeInfo::Class("team", kLib);
    arr->lengths = {4};
    arr->items = {Value(t1), Value(t2), Value(), Value()};
    auto root = MakeClass("holder", kLib, {{"items", TypeInfo::Class("team[]", kLib), Value(arr)}});

    Bytes b;
    b.header(1).library(2, kLib);
    b.u8(5).i32(1).str("holder").i32(1).str("items").u8(4).str("team[]").i32(2).i32(2).ref(3);
    b.u8(7).i32(3).u8(0).i32(1).i32(4).u8(4).str("team").i32(2).ref(4).ref(5).u8(13).u8(2);
    // Ids 4 and 5 were given out when the array referred to the teams, so the string first met
    // inside team 4 gets id 6, yet it is written in place. The second team then reuses the
    // metadata of 4 and refers to the string.
    b.u8(5).i32(4).str("team").i32(2).str("name").str("points").u8(1).u8(0).u8(8).i32(2).string(6, "A").i32(1);
    b.u8(1).i32(5).i32(4).ref(6).i32(2);
    b.end();
    EXPECT_EQ(Write(Value(root)), b.s);
}

TEST(Nrbf, WriterRefusesGraphsItCannotEncode) {
    // Neither null nor a bare primitive can be the root of a stream.
    EXPECT_THROW(Write(Value()), std::invalid_argument);
    EXPECT_THROW(Write(Value(Primitive::Int32(1))), std::invalid_argument);
    auto wrong = MakeClass("c", kLib, {{"n", TypeInfo::Prim(PrimitiveType::Int32), Value(Primitive::Single(1))}});
    EXPECT_THROW(Write(Value(wrong)), std::invalid_argument);
    auto lengths = MakeArray(ArrayKind::SingleObject, TypeInfo::Obj(), {Value()});
    // One item against a declared length of 2.
    lengths->lengths = {2};
    EXPECT_THROW(Write(Value(lengths)), std::invalid_argument);
}

namespace {

std::string ListStream() {
    return Write(RichGraph());
}

struct BadCase {
    const char* what;
    // A std::string, because the streams contain zero bytes that would cut a C string short.
    std::string bytes;
    FormatError::Kind kind;
    const char* message;  // part of the message
};

// Writes a class with one Object member, `next`, pointing to `refTo`, where 0 means null. The
// record names library 2, so the caller must write that library first; the unknown library case
// leaves it out on purpose.
Bytes Class1(int32_t id, int32_t refTo) {
    Bytes b;
    b.u8(5).i32(id).str("n").i32(1).str("next").u8(2).i32(2);
    if (refTo) b.ref(refTo);
    else b.null();
    return b;
}

}  // namespace

TEST(Nrbf, RejectsDamagedStreamsWithAClearError) {
    using K = FormatError::Kind;
    std::vector<BadCase> cases;
    cases.push_back({"empty", "", K::NotNrbf, "not an MS-NRBF stream"});
    cases.push_back({"text file", "{\"a\":1}", K::NotNrbf, "first byte 0x7B"});
    cases.push_back({"version 2", Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0).end().s, K::NotNrbf, "version 2.0"});
    cases.push_back({"no end record", Bytes().header().library(2, kLib).s, K::Truncated, "truncated at byte"});
    cases.push_back({"unknown record", Bytes().header().u8(0x63).s, K::UnexpectedRecord, "unexpected record 0x63"});
    cases.push_back({"method call", Bytes().header().u8(21).s, K::UnexpectedRecord, "MethodCall"});
    cases.push_back({"reference at top level", Bytes().header().ref(1).end().s, K::UnexpectedRecord, "0x09"});
    cases.push_back({"dangling reference", Bytes().header().library(2, kLib).s + Class1(1, 7).s + Bytes().end().s,
                     K::Invalid, "missing object 7"});
    // Object 1 refers to 3, and 3, which borrows its metadata from 1, refers back to 1.
    cases.push_back({"cycle", Bytes().header().library(2, kLib).s + Class1(1, 3).s +
                                  Bytes().u8(1).i32(3).i32(1).ref(1).end().s,
                     K::Invalid, "cycle"});
    cases.push_back({"duplicate id", Bytes().header().string(1, "a").string(1, "b").end().s, K::Invalid, "duplicate"});
    cases.push_back({"unknown library", Class1(1, 0).s.insert(0, Bytes().header().s) + Bytes().end().s, K::Invalid,
                     "unknown library id 2"});
    cases.push_back({"unknown metadata", Bytes().header().u8(1).i32(1).i32(9).end().s, K::Invalid, "metadata 9"});
    cases.push_back({"negative length", Bytes().header().u8(16).i32(1).i32(-1).end().s, K::Invalid, "negative"});
    // The stream is only 32 bytes long but declares two billion items, so the limit has to act on
    // the declared count and not on the input size.
    cases.push_back({"huge null array", Bytes().header().u8(16).i32(1).i32(2000000000).u8(14).i32(2000000000).end().s,
                     K::TooLarge, "arrays too large"});
    // A million Int32 values need 4,000,000 bytes and only the end record follows, so the expected
    // kind is Truncated and not TooLarge.
    cases.push_back({"huge primitive array", Bytes().header().u8(15).i32(1).i32(1000000).u8(8).end().s, K::Truncated,
                     "truncated"});
    cases.push_back({"null run overruns", Bytes().header().u8(16).i32(1).i32(2).u8(13).u8(3).end().s, K::Invalid,
                     "overruns"});
    // Five groups of seven set bits make 2^35 - 1, more than a 32-bit length can hold.
    cases.push_back({"string length too long", Bytes().header().u8(6).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x7F).s,
                     K::Invalid, "string length"});
    cases.push_back({"string past the end", Bytes().header().u8(6).i32(1).u8(50).s + "abc", K::Truncated, "truncated"});
    cases.push_back({"bad primitive type", Bytes().header().u8(15).i32(1).i32(1).u8(4).u8(0).end().s, K::Invalid,
                     "primitive type 4"});
    {
        Bytes deep;
        deep.header().library(2, kLib);
        // No record closes an object, so each one written in the value slot of the one before goes
        // a level deeper, 100 in all.
        for (int i = 0; i < 100; ++i) deep.u8(5).i32(i + 10).str("n").i32(1).str("next").u8(2).i32(2);
        deep.null().end();
        cases.push_back({"inline nesting", deep.s, K::Invalid, "nested too deeply"});
    }
    {
        Bytes chain;
        chain.header(10).library(2, kLib);
        // Here the records stand side by side and only the references nest. Object 10 defines the
        // class; for i = 2 the record is object 11, with metadata from 10 and a reference to 12,
        // and so on until 1509 points to 1510, which holds null. The inline nesting limit
        // therefore does not apply, and the depth of references must be caught separately.
        for (int i = 1; i <= 1500; ++i) chain.s += (i == 1 ? Class1(10, 11) : Bytes().u8(1).i32(i + 9).i32(10).ref(i + 10)).s;
        chain.s += Bytes().u8(1).i32(1510).i32(10).null().end().s;
        cases.push_back({"long reference chain", chain.s, K::TooLarge, "deeper than"});
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Read(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Nrbf, EveryTruncationAndByteFlipFailsCleanly) {
    const std::string good = ListStream();
    // The whole stream is left out. Any shorter one lacks at least the closing end record, so it
    // must throw.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_THROW(Read(std::string_view(good).substr(0, n)), FormatError) << "prefix " << n;
    }
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string bad = good;
        int flips = 1 + int(rng() % 4);
        // The new byte may equal the old one or be valid too, so a successful read is allowed. An
        // exception other than FormatError is not caught here and fails the test.
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = char(rng());
        try {
            Read(bad);
        } catch (const FormatError&) {
        }
    }
}
