// The strips' pickers: which picker each add tile opens on which idiom, and how what the user
// picks becomes items, with real pictures, movies and recordings made here.
#include "article/edit/UIArticleEditCopyJournal.h"
#include "article/edit/UIArticleEditFileTableViewCell.h"
#include "article/edit/UIArticleEditImagesTableViewCell.h"
#include "article/edit/UIArticleEditMP3TableViewCell.h"
#include "article/edit/UIArticleEditVideosTableViewCell.h"
#include "article/tests/edit/EditTestSupport.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"
#include "platform/media/Asset.h"
#include "platform/media/tests/TestMovie.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/FileChooser.h"
#include "tests/support/FifoReaderWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <regex>

#include <sys/stat.h>

using namespace edittest;

namespace {

// One object serves as delegate for all four strip kinds. Only the reports that an item count
// changed are counted, and text-and-value reports are ignored. Items arrive after the chooser's
// answer is posted to the run loop, so the tests wait on this count rather than reading the strip
// at once.
struct Counter : UIArticleEditImagesTableViewCellDelegate,
                 UIArticleEditVideosTableViewCellDelegate,
                 UIArticleEditFilesTableViewCellDelegate,
                 UIArticleEditMP3sTableViewCellDelegate {
    // Starts at zero for each stage and rises once per count report. After one Photo pick and a
    // two-file File pick it reads 3, which is what the first test waits for.
    int counted = 0;
    void textAndValueChangedFromArticleEditImagesTableViewCell(UIArticleEditImagesTableViewCell&) override {}
    void imageNumberChanged(UIArticleEditImagesTableViewCell&) override { ++counted; }
    void textAndValueChangedFromArticleEditVideosTableViewCell(UIArticleEditVideosTableViewCell&) override {}
    void videoNumberChanged(UIArticleEditVideosTableViewCell&) override { ++counted; }
    void textAndValueChangedFromArticleEditFilesTableViewCell(UIArticleEditFileTableViewCell&) override {}
    void fileNumberChanged(UIArticleEditFileTableViewCell&) override { ++counted; }
    void textAndValueChangedFromArticleEditMP3sTableViewCell(UIArticleEditMP3TableViewCell&) override {}
    void mp3NumberChanged(UIArticleEditMP3TableViewCell&) override { ++counted; }
};

// A window whose root shows one strip, the file chooser scripted, and the idiom chosen.
template <class Strip>
struct PickerStage {
    // The window has the same 600 x 700 size as the strip's frame, so the whole strip, add tile
    // included, lies inside it and can be tapped.
    uitest::HeadlessWindow shown {{600, 700}};
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    // Built through the strip's own factory with the default style and the reuse name "strip", as
    // each strip class is made elsewhere.
    std::shared_ptr<Strip> strip = Strip::make(ui::TableViewCellStyle::Default, "strip");
    // Every request the strip sends to the file chooser, in order. Tests read back() for the
    // latest patterns, mime types and multiple flag, and size() for how many pickers were really
    // opened.
    std::vector<ui::FileChooserRequest> requests;
    // What the scripted chooser reports; nullopt reads as a cancel. It is copied when the chooser
    // is called, so it must be set before the tap that opens the picker.
    std::optional<std::vector<std::string>> answer;
    // Inputs written by the test go here. The destructor removes the folder, so nothing written
    // with write() outlives the stage.
    std::string folder = av::test::makeTemporaryFolder();

    // The idiom is set on the shared current device, so it holds for the whole process until the
    // destructor resets it. A second stage built later replaces both the idiom and the chooser.
    explicit PickerStage(ns::UserInterfaceIdiom idiom)
    {
        ns::Device::currentDevice().setUserInterfaceIdiomForTesting(idiom);
        shown.window->setRootViewController(root);
        // The strip gets its own shared pointer to the counter while the stage keeps one, so the
        // counter lives as long as either of them.
        strip->setDelegate(std::shared_ptr<Counter>(counter));
        strip->setFrame({0, 0, 600, 700});
        root->view()->addSubview(strip);
        // The chooser records the request and posts the answer instead of calling result at once.
        // The strip has then finished presenting its picker before the answer arrives, as with a
        // real chooser. The lambda captures this, so the destructor must clear it.
        ui::FileChooser::setChooser([this](const ui::FileChooserRequest& request, ui::FileChooser::Result result) {
            requests.push_back(request);
            ns::RunLoop::main().post([result, answer = answer] { result(answer); });
        });
        // Lays the strip out before any test taps, so the add tile exists as a cell.
        shown.backend->flush();
    }
    // Undoes the constructor's process-wide changes, so later tests see the normal chooser and
    // idiom and no chooser still points at a destroyed stage.
    ~PickerStage()
    {
        ui::FileChooser::setChooser(nullptr);
        ns::Device::currentDevice().resetUserInterfaceIdiom();
        std::filesystem::remove_all(folder);
    }
    // The add tile is always the last item of section 0. With n items the section holds n + 1
    // cells and the tile sits at index n; an empty strip has it at index 0. Its centre is
    // converted to window coordinates and tapped through the backend, so hit testing is exercised
    // too.
    void tapAddTile()
    {
        auto cv = strip->collectionView();
        auto add = cv->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(cv->numberOfItemsInSection(0) - 1, 0));
        // ASSERT_TRUE in a void helper leaves only this helper on failure, and the test goes on
        // without the tap.
        ASSERT_TRUE(add);
        shown.backend->tap(add->convertPointTo(add->bounds().center(), nullptr));
        // Runs the main loop briefly so posted work, such as presenting the picker or the
        // chooser's answer, takes place before the caller looks.
        settle();
    }
    template <class T>
    std::shared_ptr<T> presented() const
    {
        // Returns null both when nothing is presented and when something of another type is, which
        // lets tests tell an alert from an image picker.
        return std::dynamic_pointer_cast<T>(root->presentedViewController());
    }
    // Chooses every action whose title matches. An unknown title chooses nothing, and the alert
    // stays up.
    void choose(const std::string& actionTitle)
    {
        auto alert = presented<ui::AlertController>();
        ASSERT_TRUE(alert);
        for (auto& action : alert->actions())
            if (action->title() == actionTitle)
                alert->chooseAction(action);
        settle();
    }
    // Binary mode writes the bytes exactly as given, and empty content makes an empty file. The
    // full path is returned so it can go straight into answer.
    std::string write(const std::string& name, const std::string& content) const
    {
        std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

// On the desktop idiom the add tile asks first, and each answer opens a different picker
// configuration.
TEST(StripPickers, OnTheDesktopTheImageStripAsksForPhotosOrFiles)
{
    PickerStage<UIArticleEditImagesTableViewCell> stage(ns::UserInterfaceIdiom::Mac);
    stage.strip->setImagesArray(UIArticleEditImagesTableViewCell::Items {});
    stage.shown.backend->flush();
    stage.tapAddTile();
    auto alert = stage.presented<ui::AlertController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Video");
    EXPECT_EQ(alert->message(), "Select video from photos or file?");
    EXPECT_EQ(alert->preferredStyle(), ui::AlertControllerStyle::Alert);
    ASSERT_EQ(alert->actions().size(), 3u);
    std::vector<std::pair<std::string, ui::AlertActionStyle>> actions;
    for (auto& action : alert->actions())
        actions.emplace_back(action->title(), action->style());
    EXPECT_EQ(actions, (std::vector<std::pair<std::string, ui::AlertActionStyle>> {
                           {"Photo", ui::AlertActionStyle::Default}, {"File", ui::AlertActionStyle::Default},
                           {"Cancel", ui::AlertActionStyle::Cancel}}));

    // Photo: the photo library, pictures only, full screen; the picked picture is appended.
    stage.answer = std::vector<std::string> {stage.write("red.png", pngBytes(5, 4, cg::Color::redColor()))};
    // Photo opens the chooser with the answer set just above; the request's mime types are checked
    // after the item arrives.
    stage.choose("Photo");
    // Up to five seconds for the single report of the one picture.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.counter->counted == 1; }, 5));
    EXPECT_FALSE(stage.root->presentedViewController()) << "the picker is gone before the item shows";
    auto items = *stage.strip->imagesArray();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0]->image());
    EXPECT_EQ(items[0]->image()->size(), cg::Size(5, 4));
    // A newly picked picture carries only the image, with no dictionary.
    EXPECT_FALSE(items[0]->imageDictionary());
    EXPECT_EQ(stage.requests.back().mimeTypes, (std::vector<std::string> {"image/*"}));

    // File: the document picker for jpg, jpeg and png, several at once.
    stage.answer = std::vector<std::string> {stage.write("a.png", pngBytes(3, 3, cg::Color::redColor())), stage.write("b.png", pngBytes(2, 2, cg::Color::blueColor()))};
    // Two files in one answer. The wait for 3 means the count rises by two after the first pick.
    stage.tapAddTile();
    stage.choose("File");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.counter->counted == 3; }, 5));
    EXPECT_EQ(stage.requests.back().patterns, (std::vector<std::string> {"*.jpg", "*.jpeg", "*.png"}));
    EXPECT_TRUE(stage.requests.back().multiple);
    items = *stage.strip->imagesArray();
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[1]->image());
    ASSERT_TRUE(items[2]->image());

    // Cancel: nothing more.
    stage.tapAddTile();
    stage.choose("Cancel");
    EXPECT_FALSE(stage.root->presentedViewController());
    // Still two requests: Cancel closes the alert and opens no chooser.
    EXPECT_EQ(stage.requests.size(), 2u);
}

// An item without content would be uploaded empty, and the site's refusal would fail every
// later save: what cannot be read is refused, named in one alert, and nothing is added for it.
TEST(StripPickers, PicturesAndFilesThatCannotBeReadAreRefusedByName)
{
    PickerStage<UIArticleEditImagesTableViewCell> stage(ns::UserInterfaceIdiom::Mac);
    stage.strip->setImagesArray(UIArticleEditImagesTableViewCell::Items {});
    stage.shown.backend->flush();
    // Eight bytes given with an explicit length, then 40 zero bytes follow, making a file that is
    // not empty yet holds no readable picture. Together with empty.png this covers both kinds of
    // unreadable file.
    const std::string header("\x89PNG\r\n\x1a\n", 8);
    stage.answer = std::vector<std::string> {stage.write("empty.png", ""), stage.write("good.png", pngBytes(2, 2, cg::Color::blueColor())),
                                             stage.write("header only.png", header + std::string(40, '\0'))};
    stage.tapAddTile();
    stage.choose("File");
    // The wait is for the refusal alert, since the good picture's report alone does not show that
    // the bad ones were handled.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.presented<ui::AlertController>() != nullptr; }, 5));
    auto alert = stage.presented<ui::AlertController>();
    EXPECT_EQ(alert->title(), "Error");
    // Both refused names in one message, in the order they were picked, with the readable file
    // between them left out.
    EXPECT_EQ(alert->message(), "Can't read \"empty.png\", \"header only.png\".");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(stage.counter->counted, 1);
    ASSERT_EQ(stage.strip->imagesArray()->size(), 1u);
    EXPECT_TRUE((*stage.strip->imagesArray())[0]->image());
    // The collection view counts the add tile as well, so one item gives two cells.
    EXPECT_EQ(stage.strip->collectionView()->numberOfItemsInSection(0), 2) << "one tile and the add tile";
    stage.choose("OK");
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !stage.root->presentedViewController(); }, 5));

    // A file that cannot be read at all (here a FIFO, which must not be waited on).
    PickerStage<UIArticleEditFileTableViewCell> files(ns::UserInterfaceIdiom::Pad);
    files.strip->setFilesArray(UIArticleEditFileTableViewCell::Items {});
    files.shown.backend->flush();
    const std::string pipe = files.folder + "/pipe.txt";
    // Opening a FIFO for reading blocks until a writer appears, so a strip that opened it would
    // hang. The watch reports whether any reader opened it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    files.answer = std::vector<std::string> {pipe, files.write("empty.txt", "")};
    testsupport::FifoReaderWatch filesWatch(pipe);
    // On the Pad the file strip opens the chooser directly, with no alert to choose from.
    files.tapAddTile();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return files.presented<ui::AlertController>() != nullptr; }, 5));
    EXPECT_EQ(files.presented<ui::AlertController>()->message(), "Can't read \"pipe.txt\".");
    // A zero-byte file is readable and is added; only the FIFO is refused.
    ASSERT_EQ(files.strip->filesArray()->size(), 1u) << "an empty file is a file";
    EXPECT_EQ((*files.strip->filesArray())[0]->fileName(), "empty.txt");
    EXPECT_FALSE(filesWatch.opened());
}

// A movie whose copy into Documents fails (a full disk; here Documents cannot be written, or
// the picked file is no file) is refused by name and adds nothing.
TEST(StripPickers, MovieFileThatCannotBeCopiedIsRefusedByName)
{
    namespace fs = std::filesystem;
    // The chooser is bypassed and the strip's document callback is called directly with each
    // case's path.
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Pad);
    stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
    stage.shown.backend->flush();
    std::string movie = stage.folder + "/holiday.mp4";
    av::test::MovieSpec spec;
    spec.container = "mp4";
    av::test::makeMovie(movie, spec);
    const std::string pipe = stage.folder + "/pipe.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testsupport::FifoReaderWatch watch(pipe);

    // Each case names the failure for SCOPED_TRACE, gives the picked path, and says whether
    // Documents is blocked.
    struct Case {
        const char* name;
        std::string picked;
        bool blockDocuments;
    };
    const Case cases[] = {
        {"Documents cannot be written", movie, true},
        {"a FIFO named like a movie", pipe, false},
    };
    // Documents of the process-wide home set up before main, shared by every test in this process.
    const std::string documents = testHome().documents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain file stands where the folder should be, so creating a copy inside it fails
        // whatever the permissions. It is put back right after the call and before any ASSERT, so
        // a failure here cannot leave Documents blocked for later tests.
        if (c.blockDocuments) {
            // Even for root: a file where the folder should be.
            fs::rename(documents, documents + ".aside");
            std::ofstream(documents) << "in the way";
        }
        ui::DocumentPickerViewController picker({"mp4"}, ui::DocumentPickerMode::Import);
        // The refusal is presented before this call returns, so the alert is read without waiting.
        stage.strip->didPickDocumentsAtURLs(picker, {"file://" + c.picked});
        if (c.blockDocuments) {
            fs::remove(documents);
            fs::rename(documents + ".aside", documents);
        }
        auto alert = stage.presented<ui::AlertController>();
        ASSERT_TRUE(alert);
        // The message names only the file name, not the folder it came from.
        EXPECT_EQ(alert->message(), "Can't copy \"" + fs::path(c.picked).filename().string() + "\".");
        // The only action closes the alert; the wait lets the dismissal finish before the next
        // case presents again.
        alert->chooseAction(alert->actions().front());
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !stage.root->presentedViewController(); }, 5));
        EXPECT_EQ(stage.counter->counted, 0);
        EXPECT_TRUE(stage.strip->videosArray()->empty());
    }
    EXPECT_FALSE(watch.opened());
    // A failed copy must leave no partial file behind. Copies carry an underscore before the
    // original name, so a leftover would contain "_holiday".
    for (const auto& entry : fs::directory_iterator(documents))
        EXPECT_EQ(entry.path().filename().string().find("_holiday"), std::string::npos) << "no copy left";
}

// On the Pad the video strip presents the movie library at once, and the chooser checks it while
// the picker is up.
TEST(StripPickers, OnThePadTheVideoStripOpensTheMovieLibraryAsASheetAndCancelClosesIt)
{
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Pad);
    stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
    stage.shown.backend->flush();
    // Only records that the chooser ran while an image picker was presented; the pointer is not
    // used afterwards.
    ui::ImagePickerController* seen = nullptr;
    ui::FileChooser::setChooser([&](const ui::FileChooserRequest& request, ui::FileChooser::Result result) {
        stage.requests.push_back(request);
        auto picker = stage.presented<ui::ImagePickerController>();
        seen = picker.get();
        // An ASSERT here leaves only the lambda, so the cancel below is not posted if no picker is
        // shown.
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->mediaTypes(), (std::vector<std::string> {"public.movie"}));
        EXPECT_EQ(picker->sourceType(), ui::ImagePickerControllerSourceType::PhotoLibrary);
        EXPECT_FALSE(picker->allowsEditing());
        EXPECT_EQ(picker->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
        ns::RunLoop::main().post([result] { result(std::nullopt); });
    });
    stage.tapAddTile();
    // A longer settle lets the posted cancel and the picker's dismissal both run.
    settle(0.2);
    EXPECT_TRUE(seen) << "the picker opens at once, without asking";
    EXPECT_FALSE(stage.root->presentedViewController()) << "a cancelled picker is closed";
    EXPECT_TRUE(stage.strip->videosArray()->empty());
}

TEST(StripPickers, MovieFromTheLibraryShowsOnlyOnceConvertedAndThePickerClosesThen)
{
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Phone);
    stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
    std::string movie = stage.folder + "/IMG_0007.MOV";
    av::test::MovieSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.seconds = 1.5;
    // Location, model, software and date entries are written into the movie so that the item's
    // fields can be checked after conversion.
    spec.metadata = {{"com.apple.quicktime.location.ISO6709", "+37.3317-122.0302+010.000/"},
                     {"com.apple.quicktime.model", "iPhone 15"},
                     {"com.apple.quicktime.software", "17.2"},
                     {"com.apple.quicktime.creationdate", "2026-12-01T10:00:00+0100"}};
    av::test::makeMovie(movie, spec);
    stage.answer = std::vector<std::string> {movie};
    stage.tapAddTile();

    // Right after the tap's short settle the picker is still up and the strip is empty: the item
    // appears only once conversion ends.
    EXPECT_TRUE(stage.presented<ui::ImagePickerController>()) << "the picker stays while the movie converts";
    EXPECT_TRUE(stage.strip->videosArray()->empty());
    // Conversion is slow, so this waits up to sixty seconds.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.counter->counted == 1; }, 60));
    settle();
    EXPECT_FALSE(stage.root->presentedViewController());

    auto item = (*stage.strip->videosArray())[0];
    // The converted file takes the picked file's name, directly in Documents.
    std::string target = testHome().documents() + "/IMG_0007.MOV";
    EXPECT_EQ(item->videoFile(), target) << "the converted file keeps the picked file's name";
    auto converted = av::Asset::assetWithURL(target);
    ASSERT_TRUE(converted->isReadable());
    EXPECT_EQ(converted->tracksWithMediaType(av::MediaType::video).size(), 1u);
    // The three location fields are cut from the single location entry written above.
    EXPECT_EQ(item->latitude(), "+37.3317");
    EXPECT_EQ(item->longitude(), "-122.0302");
    EXPECT_EQ(item->altitude(), "+010.000");
    EXPECT_EQ(item->device(), "iPhone 15");
    // The tool writes its own encoder entry after ours; the later entry of a key wins.
    std::optional<std::string> software;
    for (auto& entry : av::Asset::assetWithURL(movie)->metadata())
        if (entry.commonKey == av::MetadataCommonKeySoftware)
            software = entry.value;
    EXPECT_EQ(item->software(), software);
    EXPECT_TRUE(item->date());
    ASSERT_TRUE(item->thumbnail());
    EXPECT_EQ(item->videoSize(), cg::Size(320, 180));
    // Whole seconds, cut down: 1.5 seconds gives 1.
    EXPECT_EQ(item->duration(), 1);
    std::filesystem::remove(target);
}

// Conversions are named after the picked file, so equal names and a source already in Documents
// must each get a target of their own.
TEST(StripPickers, MoviesOfOneNameAndAMovieFromDocumentsEachGetAConvertedFileOfTheirOwn)
{
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Phone);
    stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
    const std::string documents = testHome().documents();
    // Two IMG_0001.MOV from two folders, told apart by their size and length, and a movie
    // that already lies in Documents.
    struct Pick {
        std::string source;
        int width, height;
        double seconds;
    } picks[] = {
        {stage.folder + "/a/IMG_0001.MOV", 320, 240, 1.0},
        {stage.folder + "/b/IMG_0001.MOV", 160, 120, 2.0},
        {documents + "/IMG_0002.MOV", 96, 64, 1.0},
    };
    for (auto& pick : picks) {
        // The a and b subfolders are made first, since the movie writer is given a path inside
        // them.
        std::filesystem::create_directories(ns::deletingLastPathComponent(pick.source));
        av::test::MovieSpec spec;
        spec.width = pick.width;
        spec.height = pick.height;
        spec.seconds = pick.seconds;
        av::test::makeMovie(pick.source, spec);
    }
    // The size of the movie that already lies in Documents, kept to show that converting it did
    // not write over it.
    const auto ownSize = std::filesystem::file_size(picks[2].source);
    // Each pick waits for its own report before the next tap, so conversions never overlap and
    // items come in pick order.
    for (int i = 0; i < 3; ++i) {
        stage.answer = std::vector<std::string> {picks[i].source};
        stage.tapAddTile();
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.counter->counted == i + 1; }, 60));
        settle();
    }
    auto items = *stage.strip->videosArray();
    ASSERT_EQ(items.size(), 3u);
    // The second IMG_0001.MOV finds the name taken and gets " 2" before the extension.
    // IMG_0002.MOV is itself in Documents, so its target is taken as well.
    EXPECT_EQ(items[0]->videoFile(), documents + "/IMG_0001.MOV") << "a free name is kept";
    EXPECT_EQ(items[1]->videoFile(), documents + "/IMG_0001 2.MOV") << "a taken one is made unique, extension kept";
    EXPECT_EQ(items[2]->videoFile(), documents + "/IMG_0002 2.MOV") << "never converted over its own source";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(picks[i].source);
        // Each file still holds its own movie: no conversion replaced another's.
        auto converted = av::Asset::assetWithURL(items[i]->videoFile().value_or(""));
        ASSERT_TRUE(converted->isReadable());
        auto tracks = converted->tracksWithMediaType(av::MediaType::video);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_EQ(tracks[0].naturalSize, cg::Size(picks[i].width, picks[i].height));
        // Durations are whole seconds cut down: 1.0 gives 1 and 2.0 gives 2.
        EXPECT_EQ(items[i]->duration(), float(int(picks[i].seconds)));
    }
    EXPECT_EQ(std::filesystem::file_size(picks[2].source), ownSize) << "the picked movie is untouched";
    std::filesystem::remove(picks[2].source);
}

// A sound-only file is read but cannot be converted to a movie.
TEST(StripPickers, MovieThatCannotBeConvertedIsRefusedAndThePickerCloses)
{
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Pad);
    stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
    std::string sound = stage.folder + "/voice memo.m4a";
    av::test::MovieSpec spec;
    // No video track, in an mp4 container, under a .m4a name.
    spec.video = false;
    spec.container = "mp4";
    av::test::makeMovie(sound, spec);
    stage.answer = std::vector<std::string> {sound};
    stage.tapAddTile();
    // Ten seconds for the failed conversion, the picker's closing and the alert.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.presented<ui::AlertController>() != nullptr; }, 10))
        << "the picker closes and the alert shows";
    // It says what failed: the movie was read, not converted.
    auto alert = stage.presented<ui::AlertController>();
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "Can't convert \"voice memo.m4a\".");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front()->title(), "OK");
    EXPECT_EQ(stage.counter->counted, 0);
    EXPECT_TRUE(stage.strip->videosArray()->empty());
    // A failed conversion leaves nothing under the picked name in Documents.
    EXPECT_FALSE(std::filesystem::exists(testHome().documents() + "/voice memo.m4a")) << "nothing was written";
}

// The desktop File route copies the movie unchanged, under a name that differs on each pick.
TEST(StripPickers, MovieFileIsCopiedUnderARandomPrefixEachTimeItIsChosen)
{
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Mac);
    stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
    stage.shown.backend->flush();
    std::string movie = stage.folder + "/holiday clip.mp4";
    av::test::MovieSpec spec;
    spec.container = "mp4";
    spec.width = 64;
    spec.height = 48;
    av::test::makeMovie(movie, spec);
    stage.answer = std::vector<std::string> {movie};
    // The same answer twice; each pick makes a copy of its own.
    for (int pick = 1; pick <= 2; ++pick) {
        stage.tapAddTile();
        stage.choose("File");
        ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.counter->counted == pick; }, 10));
    }
    EXPECT_EQ(stage.requests.back().patterns, (std::vector<std::string> {"*.mp4"}));
    auto items = *stage.strip->videosArray();
    ASSERT_EQ(items.size(), 2u);
    // One to six digits, an underscore, then the original name with its space kept.
    std::regex copied(R"(\d{1,6}_holiday clip\.mp4)");
    for (auto& item : items) {
        std::string name = ns::lastPathComponent(item->videoFile().value_or(""));
        EXPECT_TRUE(std::regex_match(name, copied)) << name;
        EXPECT_EQ(ns::deletingLastPathComponent(*item->videoFile()), testHome().documents());
        EXPECT_EQ(std::filesystem::file_size(*item->videoFile()), std::filesystem::file_size(movie)) << "copied unchanged";
        ASSERT_TRUE(item->thumbnail());
        EXPECT_EQ(item->videoSize(), cg::Size(64, 48));
        // The copies sit in the shared Documents, so each is removed here.
        std::filesystem::remove(*item->videoFile());
    }
    EXPECT_NE(items[0]->videoFile(), items[1]->videoFile());
}

// The Pad file strip opens the chooser at once and adds every chosen file in order. The Mac mp3
// strip opens it with only .mp3 offered.
TEST(StripPickers, FileAndMp3StripsAppendEveryChosenFileInOrder)
{
    PickerStage<UIArticleEditFileTableViewCell> files(ns::UserInterfaceIdiom::Pad);
    files.strip->setFilesArray(UIArticleEditFileTableViewCell::Items {});
    files.shown.backend->flush();
    files.answer = std::vector<std::string> {files.write("one.txt", "1"), files.write("two.pdf", "22"), files.write("three", "333")};
    files.tapAddTile();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return files.counter->counted == 3; }, 5));
    EXPECT_TRUE(files.requests.back().patterns.empty()) << "any file";
    EXPECT_TRUE(files.requests.back().multiple);
    std::vector<std::string> names;
    for (auto& item : *files.strip->filesArray())
        names.push_back(item->fileName().value_or("") + "=" + std::to_string(item->fileContent()->size()));
    EXPECT_EQ(names, (std::vector<std::string> {"one.txt=1", "two.pdf=2", "three=3"}));

    // No choose() call: on the desktop the mp3 strip opens the chooser without an alert.
    PickerStage<UIArticleEditMP3TableViewCell> mp3s(ns::UserInterfaceIdiom::Mac);
    mp3s.strip->setMp3sArray(UIArticleEditMP3TableViewCell::Items {});
    mp3s.shown.backend->flush();
    std::string take = mp3s.folder + "/take.mp3";
    av::test::MovieSpec spec;
    spec.video = false;
    spec.container = "mp3";
    spec.seconds = 3.4;
    av::test::makeMovie(take, spec);
    mp3s.answer = std::vector<std::string> {take};
    mp3s.tapAddTile();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return mp3s.counter->counted == 1; }, 5));
    EXPECT_EQ(mp3s.requests.back().patterns, (std::vector<std::string> {"*.mp3"})) << "no choice asked on the desktop";
    // 3.4 seconds gives 3, cut down to whole seconds.
    EXPECT_EQ((*mp3s.strip->mp3sArray())[0]->duration(), 3);
}

// The location text is cut by position rather than parsed. A short text gives no fields, and a
// later entry wins only for the fields it has.
TEST(StripPickers, LocationTextIsCutByPositionAndLaterEntriesWin)
{
    struct Case {
        std::vector<std::string> places;
        std::optional<std::string> latitude, longitude, altitude;
    } cases[] = {
        {{"+37.3317-122.0302+010.000/"}, "+37.3317", "-122.0302", "+010.000"},
        {{"+37.3317-122.0302/"}, "+37.3317", "-122.0302", std::nullopt},
        {{"+37.331"}, std::nullopt, std::nullopt, std::nullopt},
        {{"+48.8566+002.3522+035.000/", "+37.3317-122.0302/"}, "+37.3317", "-122.0302", "+035.000"},
    };
    for (const auto& c : cases) {
        std::vector<av::MetadataItem> metadata;
        for (auto& place : c.places)
            metadata.push_back({"com.apple.quicktime.location.ISO6709", av::MetadataCommonKeyLocation, place});
        // Entries with other common keys are skipped; device stays empty because no model entry is
        // given.
        metadata.push_back({"title", av::MetadataCommonKeyTitle, "ignored"});
        NSArticleVideoObject item;
        // takeMetadata is static, so it is tried on a bare item without any strip or picker.
        UIArticleEditVideosTableViewCell::takeMetadata(item, metadata);
        EXPECT_EQ(item.latitude(), c.latitude) << c.places.back();
        EXPECT_EQ(item.longitude(), c.longitude) << c.places.back();
        EXPECT_EQ(item.altitude(), c.altitude) << c.places.back();
        EXPECT_FALSE(item.device());
    }
}

} // namespace

// Movie copies that outlive their editor: each is written down before it is made, so the
// editor's end, the program's end and, after a killed run, the next start remove them; a file
// of the user's, even one lying in Documents beside them, is never touched.
namespace {

// Two movies of the user: one already in Documents and one outside it, which the library route
// converts into Documents.
struct CopyScene {
    std::string documents = testHome().documents();
    std::string userMovie; // the user's own, in Documents
    std::string libraryMovie;

    // Both movies are small and short, so picking both stays quick; only the container differs.
    explicit CopyScene(const std::string& folder)
    {
        av::test::MovieSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = 0.5;
        spec.container = "mp4";
        userMovie = documents + "/clip.mp4";
        av::test::makeMovie(userMovie, spec);
        spec.container = "mov";
        libraryMovie = folder + "/portrait.mov";
        av::test::makeMovie(libraryMovie, spec);
    }
    // The user picks their own clip.mp4 as a file and portrait.mov from the library.
    std::vector<std::string> pickBoth(PickerStage<UIArticleEditVideosTableViewCell>& stage) const
    {
        // The array is emptied, but the counter is not reset. The wait for 2 below assumes a fresh
        // stage whose count starts at zero.
        stage.strip->setVideosArray(UIArticleEditVideosTableViewCell::Items {});
        // The File route copies the user's clip under a prefix; the Photo route then converts the
        // library movie into Documents.
        stage.answer = std::vector<std::string> {userMovie};
        stage.tapAddTile();
        stage.choose("File");
        stage.answer = std::vector<std::string> {libraryMovie};
        stage.tapAddTile();
        stage.choose("Photo");
        // EXPECT rather than ASSERT, so whatever copies exist are still returned to the caller.
        EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return stage.counter->counted == 2; }, 60));
        std::vector<std::string> copies;
        for (auto& item : *stage.strip->videosArray())
            copies.push_back(*item->videoFile());
        return copies;
    }
    std::vector<std::string> journalLines() const
    {
        // A missing journal file reads as no lines.
        std::ifstream in(UIArticleEditCopyJournal::journalPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

} // namespace

TEST(MovieCopies, TheEditorsEndRemovesItsCopiesAndTheirJournalLinesOnly)
{
    CopyScene scene(av::test::makeTemporaryFolder());
    PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Mac);
    auto copies = scene.pickBoth(stage);
    ASSERT_EQ(copies.size(), 2u);
    // The journal holds exactly the copies' paths, one per line, in the order they were made.
    EXPECT_EQ(scene.journalLines(), copies) << "written down, in the home folder, before the editor ends";
    for (auto& copy : copies)
        EXPECT_TRUE(std::filesystem::exists(copy));

    // The editor's end: its copies and their journal lines go, and nothing else does.
    stage.strip->removeCopies();
    for (auto& copy : copies)
        EXPECT_FALSE(std::filesystem::exists(copy)) << copy;
    EXPECT_TRUE(scene.journalLines().empty());
    EXPECT_TRUE(std::filesystem::exists(scene.userMovie)) << "the user's own file stays";
    EXPECT_TRUE(std::filesystem::exists(scene.libraryMovie));
}

TEST(MovieCopies, AKilledRunsCopiesGoAtTheNextStartAndTheProgramsEndTakesAnOpenEditorsCopies)
{
    // The fast style forks without running the program again, so the child keeps the same static
    // home folder and MARLOWEN_HOME.
    GTEST_FLAG_SET(death_test_style, "fast"); // the child shares this process's home folder
    CopyScene scene(av::test::makeTemporaryFolder());
    // A user's file of a copy's kind beside them, which no journal names.
    std::string unnamed = scene.documents + "/123456_clip.mp4";
    std::filesystem::copy_file(scene.userMovie, unnamed);

    // kill -9 with the editor open and both copies made.
    EXPECT_EXIT(
        {
            PickerStage<UIArticleEditVideosTableViewCell> stage(ns::UserInterfaceIdiom::Mac);
            scene.pickBoth(stage);
            kill(getpid(), SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The journal lives in the shared home, so the parent reads what the killed child wrote.
    auto left = scene.journalLines();
    ASSERT_EQ(left.size(), 2u) << "the killed run wrote its copies down";
    for (auto& copy : left)
        EXPECT_TRUE(std::filesystem::exists(copy)) << "the kill left " << copy;

    // The next start.
    EXPECT_EQ(UIArticleEditCopyJournal::shared().removeRecorded(), 2);
    for (auto& copy : left)
        EXPECT_FALSE(std::filesystem::exists(copy)) << copy;
    EXPECT_TRUE(scene.journalLines().empty());
    for (auto& kept : {scene.userMovie, unnamed, scene.libraryMovie})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;

    // The program quits with the editor still open: its strip never ends, the program does.
    EXPECT_EXIT(
        {
            auto* stage = new PickerStage<UIArticleEditVideosTableViewCell>(ns::UserInterfaceIdiom::Mac);
            for (auto& copy : scene.pickBoth(*stage))
                std::cerr << "copied " << copy << "\n";
            testHome().path.clear(); // the home folder is this test's, which removes it
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "copied");
    // The child cleared its home path, so its static home's destructor removed nothing; the
    // journal it leaves empty shows that the program's end removed the open editor's copies.
    EXPECT_TRUE(scene.journalLines().empty());
    // A listing that fails reads as an empty list, which fails the comparison below.
    auto names = ns::FileManager::contentsOfDirectory(scene.documents).value_or(std::vector<std::string> {});
    std::sort(names.begin(), names.end());
    // Sorted so the order of the listing does not matter; no copy of either run is left.
    EXPECT_EQ(names, (std::vector<std::string> {"123456_clip.mp4", "clip.mp4"})) << "only the user's files are left";
}
