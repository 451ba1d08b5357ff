/*
 * Makes downloads in a WebKit context ask for their destination. ask_where_downloads_go listens
 * for new downloads, and each of those gets a handler that runs a save dialog and then either sets
 * the chosen URI or cancels. Only downloads started after that call are covered.
 */
#include "save_dialog.h"

#include <glib.h>
#include <gtk/gtk.h>

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
    GtkWindow* parent = nullptr;
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
        // The topmost widget need not be a window, for instance when the view is not placed in
        // one; the dialog then has no parent.
        if (GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
    }
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Save As", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    // The chooser asks before replacing a file, so the download may then overwrite it.
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        gtk_file_chooser_set_current_folder(files, folder);
    if (suggested_name && *suggested_name) gtk_file_chooser_set_current_name(files, suggested_name);
    bool chosen = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT;
    // The URI is a newly allocated string, so it outlives the chooser released next and must be
    // freed here.
    gchar* uri = chosen ? gtk_file_chooser_get_uri(files) : nullptr;
    g_object_unref(chooser);
    // A dismissed dialog and a chooser without a URI both end in cancelling.
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void ask_where_downloads_go(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}
