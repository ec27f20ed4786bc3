#pragma once

// The proto3 JSON text of a message with protobuf's default options, in both directions, as the
// message tests compare it.

#include <string>

#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

namespace prototest {

// to_json prints |m| as JSON; a message that cannot be printed fails the test.
inline std::string to_json(const google::protobuf::Message& m) {
    std::string out;
    EXPECT_TRUE(google::protobuf::util::MessageToJsonString(m, &out).ok());
    return out;
}

// from_json reads JSON |text| into |m|; returns whether the reader accepted it.
inline bool from_json(const std::string& text, google::protobuf::Message* m) {
    return google::protobuf::util::JsonStringToMessage(text, m).ok();
}

}  // namespace prototest
