/*
 * Checks the pair of functions that write and read back private files. The writer must create a
 * different file on each call, readable and writable by its user alone; the reader must return the
 * content of such a file and refuse links, folders, missing paths and files of another user.
 * Failures on both sides arrive as EKvaError.
 */
#include "db/Errors.h"
#include "shared_units/KvaUtilsFiles.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kva_utils_files_test {

// Permission bits of the entry itself: lstat doesn't follow a link, and -1 on failure can't equal
// a real mode. The mask also keeps the setuid, setgid and sticky bits, so a stray one would show.
int modo(const QString& percorso) {
    struct stat st {};
    return ::lstat(QFile::encodeName(percorso).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST(KvaUtilsFilesPrivati, OgniScritturaUnFileNuovoSoloDellUtente) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString primo = KvaUtilsFiles::ScriviFileNuovo(dir.path(), "Setup-", ".exe", "uno");
    const QString secondo = KvaUtilsFiles::ScriviFileNuovo(dir.path(), "Setup-", ".exe", "due");
    EXPECT_NE(primo, secondo);
    for (const QString& p : {primo, secondo}) {
        EXPECT_TRUE(p.startsWith(dir.path() + "/Setup-") && p.endsWith(".exe")) << p.toStdString();
        EXPECT_EQ(modo(p), 0600) << p.toStdString();
    }
    EXPECT_EQ(KvaUtilsFiles::LeggiFileProprio(primo), "uno");
    EXPECT_EQ(KvaUtilsFiles::LeggiFileProprio(secondo), "due");
    EXPECT_THROW(KvaUtilsFiles::ScriviFileNuovo(dir.path() + "/manca", "Setup-", ".exe", "x"), EKvaError);
}

TEST(KvaUtilsFilesPrivati, SiLeggeSoloUnFileDellUtenteSenzaSeguireLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString proprio = dir.filePath("proprio");
    QFile f(proprio);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("dati");
    f.close();
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(proprio, link));
    // The target is readable and belongs to the user, so the refusal can only come from the link.
    EXPECT_THROW(KvaUtilsFiles::LeggiFileProprio(link), EKvaError);
    EXPECT_THROW(KvaUtilsFiles::LeggiFileProprio(dir.path()), EKvaError);
    EXPECT_THROW(KvaUtilsFiles::LeggiFileProprio(dir.filePath("manca")), EKvaError);
    // Only root can give a file to another user, so this case runs only under root and is skipped
    // without notice otherwise.
    if (::geteuid() == 0) {
        const QString altrui = dir.filePath("altrui");
        ASSERT_TRUE(QFile::copy(proprio, altrui));
        ASSERT_EQ(::chown(QFile::encodeName(altrui).constData(), 65534, 65534), 0);
        EXPECT_THROW(KvaUtilsFiles::LeggiFileProprio(altrui), EKvaError);
    }
    EXPECT_EQ(KvaUtilsFiles::LeggiFileProprio(proprio), "dati");
}

}  // namespace kva_utils_files_test
