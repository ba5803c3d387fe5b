#pragma once
// A whole conversion to memory through the exports, in blocks of a fixed byte count that need not
// hold whole frames, with what the plug-in showed the host of the format it feeds to LAME.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/wave_format.h"
#include "support/plugin_library.h"

struct Encoded {
    std::vector<uint8_t> mp3;
    WaveFormatRecord begin{};              // what the begin record's format pointer shows
    std::vector<WaveFormatRecord> blocks;  // what each block record shows at offset 12
};

// Encodes to memory in blocks of blockBytes, which need not hold whole frames.
inline Encoded EncodeToMemory(const HostFormatRecord& hostFormat, const char16_t* settings,
                              const std::vector<uint8_t>& bytes, size_t blockBytes) {
    PluginLibrary plugin;
    Encoded encoded;
    const EncCreateRecord create{0, 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format = hostFormat;
    EncBeginRecord begin{0, u"[memory]", settings, &format};
    EXPECT_EQ(plugin.BeginConversion(encoder, &begin), 1);
    std::memcpy(&encoded.begin, begin.format->bytes, sizeof encoded.begin);
    for (size_t at = 0; at <= bytes.size(); at += blockBytes) {
        EncBlockRecord block{};
        std::vector<uint8_t> piece(bytes.begin() + at,
                                   bytes.begin() + std::min(bytes.size(), at + blockBytes));
        block.data = piece.empty() ? nullptr : piece.data();
        block.byteCount = static_cast<uint32_t>(piece.size());
        block.lastBlock = at + blockBytes > bytes.size() ? 1 : 0;
        EXPECT_EQ(plugin.EncodeBlock(encoder, &block), 1);
        if (block.data != nullptr)
            encoded.mp3.insert(encoded.mp3.end(), block.data, block.data + block.byteCount);
        WaveFormatRecord shown{};
        std::memcpy(&shown, &block.formatTag, 16);
        shown.cbSize = block.cbSize;
        encoded.blocks.push_back(shown);
    }
    int32_t result = 0;
    EXPECT_EQ(plugin.EndConversion(encoder, 0, &result), 1);
    plugin.Destroy(encoder);
    return encoded;
}
