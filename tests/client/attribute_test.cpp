/* The attribute store: the byte layout of the block, the wrappers, the
 * refusal of old or damaged blocks, and the round trip through the
 * server's chunks. */
#include <cstring>
#include <string>
#include <vector>

/* The client's own store, not the wire layer's chunks of the same name. */
#include "attribute_store.h"
#include "client_fixture.h"
#include "dataio.h"
#include "game.h"
#include "mem.h"
#include "zyrclient.h"

namespace {

class Attributes : public ClientTest {};

std::vector<unsigned char> serialized()
{
  void *data = nullptr;
  int len = 0;

  attribute_serialize(&data, &len);

  std::vector<unsigned char> out(static_cast<unsigned char *>(data),
                                 static_cast<unsigned char *>(data) + len);

  qv_free(data);
  return out;
}

TEST_F(Attributes, BlockLayoutWithPadding)
{
  const unsigned char four[4] = {1, 2, 3, 4};
  const std::string text(29, 'q');

  attribute_set(7, 8, -1, -2, sizeof(four), four);
  attribute_set(ATTR_CITY_CMA_PARAMETER, 101, 300, -1, text.size(),
                text.data());

  const std::vector<unsigned char> block = serialized();

  /* 16 + 20 * 2 + 4 + 29: the last 11 bytes are padding. */
  ASSERT_EQ(block.size(), 89u);
  EXPECT_EQ(block[0] | block[1] | block[2] | block[3], 0);
  EXPECT_EQ(block[4], 2);
  EXPECT_EQ((block[5] << 24) | (block[6] << 16) | (block[7] << 8) | block[8],
            2);
  EXPECT_EQ(
      (block[9] << 24) | (block[10] << 16) | (block[11] << 8) | block[12], 89);

  /* Read back: the signed 16-bit positions survive. */
  attribute_free();
  attribute_init();
  ASSERT_TRUE(attribute_unserialize(block.data(), block.size()));
  EXPECT_EQ(attribute_num_entries(), 2);

  unsigned char back[4] = {};

  EXPECT_EQ(attribute_get(7, 8, -1, -2, sizeof(back), back), 4u);
  EXPECT_EQ(memcmp(back, four, 4), 0);

  char big[64] = {};

  EXPECT_EQ(
      attribute_get(ATTR_CITY_CMA_PARAMETER, 101, 300, -1, sizeof(big), big),
      29u);
  EXPECT_EQ(std::string(big), text);
  /* Too small a buffer: the length, nothing copied. */
  char one[1] = {'z'};

  EXPECT_EQ(attribute_get(ATTR_CITY_CMA_PARAMETER, 101, 300, -1, 1, one), 29u);
  EXPECT_EQ(one[0], 'z');
}

TEST_F(Attributes, WrappersAndDeletion)
{
  int value = 5;

  EXPECT_EQ(attr_city_get_int(ATTR_CITY_CMAFE_PARAMETER, 33, &value), 0u);
  EXPECT_EQ(value, 5);
  attr_city_set_int(ATTR_CITY_CMAFE_PARAMETER, 33, 77);
  EXPECT_EQ(attr_city_get_int(ATTR_CITY_CMAFE_PARAMETER, 33, &value), 4u);
  EXPECT_EQ(value, 77);
  /* A player and a city of the same id and key share one entry. */
  EXPECT_EQ(
      attr_player_get(ATTR_CITY_CMAFE_PARAMETER, 33, sizeof(value), &value),
      4u);

  attr_unit_set_int(ATTR_UNIT_START, 9, 1);
  attr_tile_set(ATTR_TILE_START, 4, 5, 1, "t");
  EXPECT_EQ(attribute_num_entries(), 3);
  attr_city_set(ATTR_CITY_CMAFE_PARAMETER, 33, 0, nullptr);
  attr_unit_set(ATTR_UNIT_START, 9, 0, nullptr);
  attr_tile_set(ATTR_TILE_START, 4, 5, 0, nullptr);
  attr_tile_set(ATTR_TILE_START, 4, 5, 0, nullptr);
  EXPECT_EQ(attribute_num_entries(), 0);
}

TEST_F(Attributes, OldAndDamagedBlocksAreRefused)
{
  attr_city_set_int(ATTR_CITY_CMA_PARAMETER, 1, 1);
  std::vector<unsigned char> block = serialized();

  /* Declared 100 bytes, but 90 there. */
  std::vector<unsigned char> wrong_length = block;

  wrong_length.resize(90);
  wrong_length[9] = 0;
  wrong_length[10] = 0;
  wrong_length[11] = 0;
  wrong_length[12] = 100;
  EXPECT_FALSE(
      attribute_unserialize(wrong_length.data(), wrong_length.size()));
  EXPECT_EQ(attribute_num_entries(), 0);

  std::vector<unsigned char> old_version = block;

  old_version[4] = 1;
  EXPECT_FALSE(attribute_unserialize(old_version.data(), old_version.size()));

  /* An entry whose data would reach past the block. */
  std::vector<unsigned char> damaged = block;

  damaged[13] = 0x7f;
  EXPECT_FALSE(attribute_unserialize(damaged.data(), damaged.size()));
  EXPECT_EQ(attribute_num_entries(), 0);

  /* Too many entries for the block's size. */
  std::vector<unsigned char> crowded = block;

  crowded[8] = 200;
  EXPECT_FALSE(attribute_unserialize(crowded.data(), crowded.size()));

  EXPECT_TRUE(attribute_unserialize(block.data(), block.size()));
  EXPECT_EQ(attribute_num_entries(), 1);
}

TEST_F(Attributes, FlushSendsChunksAndTheBlockComesBack)
{
  start_game();
  /* An empty table sends nothing. */
  server->received();
  attribute_flush();
  EXPECT_TRUE(server->received().empty());

  std::string big(5000, 'k');

  attr_player_set(ATTR_PLAYER_START, 0, big.size(), big.data());
  attribute_flush();

  auto got = server->received();

  ASSERT_EQ(got.size(), 3u);
  std::vector<unsigned char> block;

  for (const auto &p : got) {
    ASSERT_EQ(p.type, PACKET_ATTRIBUTE_CHUNK);
    const auto &chunk = p.as<packet_attribute_chunk>();

    EXPECT_EQ(chunk.offset, static_cast<int>(block.size()));
    block.insert(block.end(), chunk.data, chunk.data + chunk.chunk_length);
  }

  /* The server sends it back when we log in again. */
  attribute_free();
  attribute_init();
  qv_free(game.player_ptr->attribute_block.data);
  game.player_ptr->attribute_block.data = nullptr;
  for (const auto &p : got) {
    send_packet_attribute_chunk(server->conn(),
                                &p.as<packet_attribute_chunk>());
  }
  server->deliver();

  std::string back(5000, '\0');

  EXPECT_EQ(attr_player_get(ATTR_PLAYER_START, 0, back.size(), back.data()),
            5000u);
  EXPECT_EQ(back, big);

  /* A chunk that does not fit the block is never stored. */
  struct packet_attribute_chunk odd = {};

  odd.offset = 100;
  odd.total_length = 150;
  odd.chunk_length = 60;
  send_packet_attribute_chunk(server->conn(), &odd);
  server->deliver();
  EXPECT_EQ(attr_player_get(ATTR_PLAYER_START, 0, back.size(), back.data()),
            5000u);
}

} // namespace
