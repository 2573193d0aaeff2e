// Movies of every awkward size and shape through the real paths of a video: its first frame and
// thumbnail, the upload's JPEG of it, the conversion, the player's pictures, the editor's tile
// and the article screen's row. Each case runs on the guarded heap (tests/support/GuardedHeap),
// so a write past any buffer, by our code or by FFmpeg, Cairo or libjpeg, stops the case.
#include "article/edit/VideoCollectionViewCell.h"
#include "article/media/NSArticleVideoObject.h"
#include "article/media/NSMov2Mp4.h"
#include "article/tests/rows/RowsTestSupport.h"
#include "article/view/UIArticleVideoTableViewCell.h"
#include "article/view/UIArticleViewImageTableViewCell.h"
#include "platform/media/Asset.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/tests/TestMovie.h"
#include "tests/support/GuardedHeap.h"

#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using testsupport::GuardedHeap;

namespace {

const auto* const home = ::testing::AddGlobalTestEnvironment(new rowstest::HomeEnvironment);

struct Shape {
    const char* name;
    int width, height; // as stored
    bool turned;       // a phone held upright: stored on its side with a quarter-turn matrix
};

// Sides of 1, 2, 3, 17, 360, 361, 720 and 1080 pixels, square, portrait and landscape, odd and
// even; 360 wide is where the scaler wrote past a packed row.
const Shape shapes[] = {
    {"1x1", 1, 1, false},
    {"2x2", 2, 2, false},
    {"3x3", 3, 3, false},
    {"2x3", 2, 3, false},
    {"17x3", 17, 3, false},
    {"3x17", 3, 17, false},
    {"17x17", 17, 17, false},
    {"1x1080", 1, 1080, false},
    {"1080x1", 1080, 1, false},
    {"360x640", 360, 640, false},
    {"640x360", 640, 360, false},
    {"360x360", 360, 360, false},
    {"361x361", 361, 361, false},
    {"361x17", 361, 17, false},
    {"17x361", 17, 361, false},
    {"360x640Turned", 640, 360, true},
    {"720x1280", 720, 1280, false},
    {"720x1280Turned", 1280, 720, true},
    {"1280x720", 1280, 720, false},
    {"1080x1920", 1080, 1920, false},
    {"1920x1080", 1920, 1080, false},
    {"1080x1080", 1080, 1080, false},
    {"361x720Turned", 720, 361, true},
};

class MediaShapes : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override
    {
        const Shape& shape = GetParam();
        av::test::MovieSpec spec;
        spec.width = shape.width;
        spec.height = shape.height;
        spec.seconds = 1.2;
        spec.rate = 10;
        if (shape.turned)
            spec.matrix[1] = 1, spec.matrix[2] = -1;
        source = folder + "/IMG_0001.MOV";
        av::test::makeMovie(source, spec);
        // Shown upright, a turned movie is as wide as it is stored high.
        shownWidth = shape.turned ? shape.height : shape.width;
        shownHeight = shape.turned ? shape.width : shape.height;
        if (!GuardedHeap::available())
            GTEST_LOG_(INFO) << "sanitized build: AddressSanitizer guards the heap instead";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder = av::test::makeTemporaryFolder();
    std::string source;
    int shownWidth = 0, shownHeight = 0;
};

void expectPictureOfSize(const std::shared_ptr<cg::Image>& image, int width, int height)
{
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->CGImage());
    EXPECT_EQ(image->CGImage()->width(), width);
    EXPECT_EQ(image->CGImage()->height(), height);
}

} // namespace

TEST_P(MediaShapes, FirstFrameThumbnailUploadConversionPlayerTileAndRowGoThrough)
{
    GuardedHeap::Scope guard;
    size_t guardedBefore = GuardedHeap::guardedAllocations();

    // The first frame, turned upright, as the strip takes it for the thumbnail.
    std::shared_ptr<cg::Image> thumbnail;
    float duration = -1;
    ASSERT_TRUE(NSMov2Mp4().mp4Information("file://" + source, thumbnail, duration));
    EXPECT_EQ(duration, 1);
    expectPictureOfSize(thumbnail, shownWidth, shownHeight);

    // The thumbnail as the upload sends it, read back as the site's row would.
    auto jpeg = cg::ImageJPEGRepresentation(thumbnail, 0.7);
    ASSERT_TRUE(jpeg);
    expectPictureOfSize(cg::Image::imageWithData(*jpeg), shownWidth, shownHeight);

    // The conversion of a library movie: within 640 x 480 (480 x 640 upright), even sides.
    std::string converted = folder + "/IMG_0001.mp4";
    std::atomic<bool> finished {false};
    std::optional<av::Error> failure;
    NSMov2Mp4().convertMovSourceURL("file://" + source, converted,
        [&](bool done, float, const std::optional<av::Error>& error) {
            if (done) {
                failure = error;
                finished = true;
            }
        });
    ASSERT_TRUE(rowstest::waitFor([&] { return finished.load(); }, 60));
    ASSERT_FALSE(failure) << failure->description;
    std::shared_ptr<cg::Image> convertedFrame;
    ASSERT_TRUE(NSMov2Mp4().mp4Information("file://" + converted, convertedFrame, duration));
    ASSERT_TRUE(convertedFrame);
    int w = convertedFrame->CGImage()->width(), h = convertedFrame->CGImage()->height();
    EXPECT_LE(std::max(w, h), 640);
    EXPECT_LE(std::min(w, h), 480);
    EXPECT_EQ(w % 2, 0);
    EXPECT_EQ(h % 2, 0);
    if (shownWidth > 2 * shownHeight) {
        EXPECT_GT(w, h);
    }
    if (shownHeight > 2 * shownWidth) {
        EXPECT_GT(h, w);
    }

    // The player's first picture, upright.
    auto player = av::Player::playerWithPlayerItem(av::PlayerItem::playerItemWithAsset(av::Asset::assetWithURL(source)));
    ASSERT_TRUE(rowstest::waitFor([&] { return player->currentPicture() != nullptr; }, 20));
    EXPECT_EQ(player->currentPicture()->width(), shownWidth);
    EXPECT_EQ(player->currentPicture()->height(), shownHeight);
    player->pause();
    player.reset();

    // The editor's tile and the article screen's row, drawn.
    rowstest::RowWindow window;
    auto item = std::make_shared<NSArticleVideoObject>();
    item->setVideoFile(source);
    item->setThumbnail(thumbnail);
    item->setDuration(duration);
    item->setVideoSize(thumbnail->size());
    auto tile = VideoCollectionViewCell::make(cg::Rect(0, 0, 300, 86));
    window.root->view()->addSubview(tile);
    tile->setArticleEditStyle(0);
    tile->setVideoObject(item);

    auto row = UIArticleVideoTableViewCell::make(ui::TableViewCellStyle::Default, "videoCellIdentifier");
    window.show(row);
    row->setFrame(cg::Rect(0, 100, 1010, 44));
    row->setVideoDictionary({{"thumbnail", "http://127.0.0.1:9/none.jpg"}, {"video_width", shownWidth},
        {"video_height", shownHeight}, {"duration", 1}});
    row->updateVideoThumbnailWith(ns::Bytes(jpeg->begin(), jpeg->end()));
    ASSERT_TRUE(row->thumbnailImageView()->image());

    // The same picture as an article's image, from the site, in the image row.
    PelkCacheTestServer site;
    PelkCacheTestServer::Reply picture;
    picture.body.assign(jpeg->begin(), jpeg->end());
    site.setReply("/shape.jpg", picture);
    site.setReply("/shape_thumb.jpg", picture);
    auto imageRow = UIArticleViewImageTableViewCell::make(ui::TableViewCellStyle::Default, "imageCellIdentifier");
    window.show(imageRow);
    imageRow->setFrame(cg::Rect(0, 400, 1010, 44));
    imageRow->setImageDictionary({{"thumbnail", site.url("/shape_thumb.jpg")}, {"image", site.url("/shape.jpg")},
        {"image_width", shownWidth}, {"image_height", shownHeight}});
    // The picture is put in once decoded, which may follow the load's end, at the pixels it
    // fills in the row: the shape is the picture's, to a pixel's rounding.
    ASSERT_TRUE(rowstest::waitFor([&] {
        auto shown = imageRow->myImageView()->image();
        if (!imageRow->fullImageHasCompleted() || !shown)
            return false;
        const auto pixels = shown->CGImage();
        const double w = pixels->width(), h = pixels->height();
        return std::abs(w * shownHeight - h * shownWidth) <= std::max(shownWidth, shownHeight);
    }, 60)) << "the image row never showed the picture";
    window.headless.backend->flush();

    if (GuardedHeap::available()) {
        EXPECT_GT(GuardedHeap::guardedAllocations(), guardedBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MediaShapes, ::testing::ValuesIn(shapes),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// The guard itself: what it must stop, whoever writes. Death tests run in a child process.
// The faults are meant, so the compiler's own warnings about them are off here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wuse-after-free"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
namespace {

// A write of `bytes` after the end of a block, while armed.
void writePast(size_t size, size_t bytes)
{
    GuardedHeap::arm();
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    // Seen by the compiler as used, so the allocation and the write are kept.
    asm volatile("" : : "r"(block) : "memory");
    std::memset(block, 0, size + bytes);
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

// The scaler's vector code writing a 360-wide picture into rows packed without padding.
void scaleIntoPackedRows()
{
    GuardedHeap::arm();
    int width = 360, height = 64;
    std::vector<uint8_t> y(size_t(width) * height, 128), u(size_t(width / 2) * height / 2, 128), v = u;
    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    int strides[3] = {width, width / 2, width / 2};
    std::vector<uint8_t> packed(size_t(width) * 4 * height);
    uint8_t* target[1] = {packed.data()};
    int targetStride[1] = {width * 4};
    SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA,
        SWS_BICUBIC, nullptr, nullptr, nullptr);
    sws_scale(context, planes, strides, 0, height, target, targetStride);
    sws_freeContext(context);
}

} // namespace

TEST(GuardedHeapDeathTest, StopsWritesPastABlockByAnyLibrary)
{
    if (!GuardedHeap::available())
        GTEST_SKIP() << "sanitized build: AddressSanitizer owns the heap";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Onto the page after the block (a size of whole alignment units leaves no slack).
    EXPECT_DEATH(writePast(4096, 1), "write outside a guarded block");
    // Into the alignment slack before that page: the pattern is found damaged when freed.
    EXPECT_DEATH(writePast(1001, 1), "write past the end of a block of 1001 bytes");
    EXPECT_DEATH(scaleIntoPackedRows(), "write outside a guarded block");
}

TEST(GuardedHeapDeathTest, StopsUseAfterFreeAndLeavesGoodBlocksAlone)
{
    if (!GuardedHeap::available())
        GTEST_SKIP() << "sanitized build: AddressSanitizer owns the heap";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuardedHeap::arm();
            auto* block = static_cast<char*>(std::malloc(64));
            asm volatile("" : : "r"(block) : "memory");
            std::free(block);
            *static_cast<volatile char*>(block) = 1;
        },
        "write outside a guarded block");

    GuardedHeap::Scope guard;
    size_t before = GuardedHeap::guardedAllocations();
    // Every entry point hands out usable, aligned, zeroed-where-promised memory.
    auto* grown = static_cast<char*>(std::malloc(10));
    std::memcpy(grown, "0123456789", 10);
    grown = static_cast<char*>(std::realloc(grown, 100000));
    EXPECT_EQ(std::string(grown, 10), "0123456789");
    auto* zeroed = static_cast<unsigned char*>(std::calloc(1000, 3));
    EXPECT_TRUE(std::all_of(zeroed, zeroed + 3000, [](unsigned char c) { return c == 0; }));
    void* aligned = nullptr;
    ASSERT_EQ(posix_memalign(&aligned, 64, 1000), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    auto vector = std::make_unique<std::vector<int>>(1000, 7);
    EXPECT_EQ(vector->back(), 7);
    EXPECT_GE(GuardedHeap::guardedAllocations(), before + 5);
    std::free(grown);
    std::free(zeroed);
    std::free(aligned);
}
#pragma GCC diagnostic pop
