/*
 * Sends key presses, pointer moves and clicks through the X server's XTest extension, calling Xlib
 * functions looked up at run time. One table of function pointers and one display connection, made
 * on first use, serve every call. Without that connection the input functions return without
 * sending anything; with it they queue fake events, synchronise with the server and run the Qt
 * event loop so that the application handles them.
 */
#include "support/TastieraReale.h"
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <dlfcn.h>

namespace tastieraReale {
namespace {

// The few Xlib and XTest calls used, looked up in the system's libraries.
struct Xlib {
    using Display = void;
    Display* (*apri)(const char*) = nullptr;
    unsigned long (*keysym)(const char*) = nullptr;
    unsigned char (*keycode)(Display*, unsigned long) = nullptr;
    int (*sincronizza)(Display*, int) = nullptr;
    int (*estensione)(Display*, int*, int*, int*, int*) = nullptr;
    int (*tastoFinto)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*pulsanteFinto)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*motoFinto)(Display*, int, int, int, unsigned long) = nullptr;
    Display* display = nullptr;

    // `display` is set last, once every symbol is found and XTest has answered. A non-null
    // `display` therefore means all the pointers above can be called, and callers must check it
    // first.
    Xlib() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return;
        apri = reinterpret_cast<decltype(apri)>(dlsym(x11, "XOpenDisplay"));
        keysym = reinterpret_cast<decltype(keysym)>(dlsym(x11, "XStringToKeysym"));
        keycode = reinterpret_cast<decltype(keycode)>(dlsym(x11, "XKeysymToKeycode"));
        sincronizza = reinterpret_cast<decltype(sincronizza)>(dlsym(x11, "XSync"));
        estensione = reinterpret_cast<decltype(estensione)>(dlsym(xtst, "XTestQueryExtension"));
        tastoFinto = reinterpret_cast<decltype(tastoFinto)>(dlsym(xtst, "XTestFakeKeyEvent"));
        pulsanteFinto = reinterpret_cast<decltype(pulsanteFinto)>(dlsym(xtst, "XTestFakeButtonEvent"));
        motoFinto = reinterpret_cast<decltype(motoFinto)>(dlsym(xtst, "XTestFakeMotionEvent"));
        if (!apri || !keysym || !keycode || !sincronizza || !estensione || !tastoFinto || !pulsanteFinto ||
            !motoFinto)
            return;
        // A null name makes Xlib take the display from the DISPLAY variable. This connection is
        // separate from the one Qt holds.
        Display* d = apri(nullptr);
        int a = 0, b = 0, c = 0, e = 0;
        if (d && estensione(d, &a, &b, &c, &e)) display = d;
    }

    void premi(const char* nome, bool giu) {
        // The keycode is 0 when no key of the current layout carries the symbol, and then nothing
        // is sent.
        const unsigned char k = keycode(display, keysym(nome));
        if (k) tastoFinto(display, k, giu ? 1 : 0, 0);
    }
    void batti(const char* nome, bool maiuscolo) {
        if (maiuscolo) premi("Shift_L", true);
        premi(nome, true);
        premi(nome, false);
        if (maiuscolo) premi("Shift_L", false);
        // XSync flushes the queued requests and waits until the server has processed them; the 0
        // keeps incoming events in the queue.
        sincronizza(display, 0);
    }
};

// Built on the first call and kept, so a first call made before the QGuiApplication exists would
// leave the input unavailable for the whole run.
Xlib& x() {
    static Xlib istanza;
    return istanza;
}

}  // namespace

bool disponibile() { return x().display != nullptr; }

void attendi(int millisecondi) {
    if (disponibile()) x().sincronizza(x().display, 0);
    QTest::qWait(millisecondi);
}

void clic(const QPoint& globale) {
    if (!disponibile()) return;
    // The pointer moves first because a button event carries no position of its own; -1 means the
    // screen the pointer is already on.
    x().motoFinto(x().display, -1, globale.x(), globale.y(), 0);
    x().pulsanteFinto(x().display, 1, 1, 0);
    x().pulsanteFinto(x().display, 1, 0, 0);
    attendi();
}

void clic(const QWidget* w) { clic(w->mapToGlobal(w->rect().center())); }

void tasto(const char* nomeX) {
    if (!disponibile()) return;
    x().batti(nomeX, false);
    attendi(50);
}

void digita(const QString& testo) {
    if (!disponibile()) return;
    for (const QChar c : testo) {
        QByteArray nome;
        bool maiuscolo = false;
        switch (c.unicode()) {
        case u'-': nome = "minus"; break;
        case u'/': nome = "slash"; break;
        case u' ': nome = "space"; break;
        // XTest presses keys, not characters: ':' is typed as Shift plus the semicolon key, which
        // assumes a US-like layout.
        case u':': nome = "semicolon"; maiuscolo = true; break;
        case u',': nome = "comma"; break;
        case u'.': nome = "period"; break;
        default:
            // Letters and digits are their own X names, so 'A' becomes "a" with Shift held.
            nome = QString(c.toLower()).toLatin1();
            maiuscolo = c.isUpper();
        }
        x().batti(nome.constData(), maiuscolo);
    }
    attendi(50);
}

}  // namespace tastieraReale
