// The desktop window's file chooser under a virtual X display (run by xvfb-run): each picker's
// request opens the GTK chooser with one filter, and that filter shows exactly the real files
// that the request admits, which is what every chooser's answer is checked with.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/DocumentPickerViewController.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Window.h"
#include "platform/ui/backend/WindowBackendGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(GtkFileChooser, TheChoosersFilterShowsWhatThePickerAdmits)
{
    // Without DISPLAY the test is skipped rather than failed.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    auto window = ui::Window::make({0, 0, 320, 200});
    // A null backend means GTK could not open the display, and the test stops.
    auto backend = ui::WindowBackendGtk::attach(window, "PelkChooser");
    ASSERT_TRUE(backend) << "GTK could not open the display";
    window->makeKeyAndVisible();
    auto& loop = ns::RunLoop::main();
    // Waits up to 10 s for the drawing area to be mapped before any chooser is opened.
    ASSERT_TRUE(loop.runUntil([&] { return gtk_widget_get_mapped(backend->drawingArea()); }, 10));

    // The folder is named after the process id, so separate runs do not share files.
    auto folder = std::filesystem::temp_directory_path() / ("gtk-chooser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    // Extensions in mixed case, and song.mp3.txt, which ends in .txt and not .mp3.
    for (const char* name : {"a.jpg", "B.JPEG", "c.png", "d.gif", "clip.mp4", "clip.MOV", "song.mp3", "SONG.MP3", "notes.txt", "song.mp3.txt"}) {
        files.push_back((folder / name).string());
        std::ofstream(files.back()) << "x";
    }

    struct Case {
        std::vector<std::string> types;
        int shown;
    } cases[] = {{{"jpg", "jpeg", "png"}, 3}, {{"mp4"}, 1}, {{"public.mp3"}, 2}, {{"public.data"}, 10}};
    for (const auto& [types, expected] : cases) {
        SCOPED_TRACE(types.front());
        auto request = ui::DocumentPickerViewController(types, ui::DocumentPickerMode::Import).request();
        bool answered = false;
        // Starts as an engaged empty vector, so the later EXPECT_FALSE shows the cancel set it to
        // nullopt.
        std::optional<std::vector<std::string>> answer {std::vector<std::string> {}};
        ui::FileChooser::choose(request, [&](std::optional<std::vector<std::string>> paths) {
            answered = true;
            answer = paths;
        });
        // The dialog is read right after choose, so the chooser must be open when choose returns.
        GtkNativeDialog* dialog = backend->fileChooser();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(gtk_native_dialog_get_visible(dialog));
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
        GListModel* filters = gtk_file_chooser_get_filters(GTK_FILE_CHOOSER(dialog));
        G_GNUC_END_IGNORE_DEPRECATIONS
        const bool anyFile = request.patterns.empty() && request.mimeTypes.empty();
        EXPECT_EQ(g_list_model_get_n_items(filters), anyFile ? 0u : 1u) << "one filter, and no way round it";
        g_object_unref(filters);
        int shown = 0;
        for (const auto& path : files) {
            GFile* file = g_file_new_for_path(path.c_str());
            GFileInfo* info = g_file_query_info(file, "standard::*", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
            ASSERT_TRUE(info);
            // With no filter, GTK shows every file; each file's verdict must agree with
            // request.admits.
            bool gtkShows = !filter || gtk_filter_match(GTK_FILTER(filter), info);
            EXPECT_EQ(gtkShows, request.admits(path)) << path;
            shown += gtkShows;
            g_object_unref(info);
            g_object_unref(file);
        }
        EXPECT_EQ(shown, expected);
        ASSERT_EQ(anyFile, filter == nullptr);

        // The user closes it: a cancel.
        gtk_native_dialog_hide(dialog);
        // A hidden dialog with a cancel response stands for the user closing it; the loop then
        // waits for the callback.
        g_signal_emit_by_name(dialog, "response", int(GTK_RESPONSE_CANCEL));
        ASSERT_TRUE(loop.runUntil([&] { return answered; }, 10));
        EXPECT_FALSE(answer);
        EXPECT_FALSE(backend->fileChooser()) << "the closed chooser is forgotten";
    }
    std::filesystem::remove_all(folder);
}

}
