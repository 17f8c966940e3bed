#pragma once
// Sizes of the session's tables and the names of the files of the program folder: one
// place for each. The key and mouse codes are the platform's (platform/Keys.h).

#include "platform/Keys.h"

#include <QString>

namespace bt
{

// The application title: the caption of every message box without one of its own.
inline const QString kAppTitle = QStringLiteral("串口通信");

inline constexpr int kKeybufSize = 10241;  // keybuf 0..10240
inline constexpr int kHistSize = 1001;     // histline 0..1000
inline constexpr int kRxcharSize = 10241;  // rxchar 0..10240
inline constexpr int kBslineSize = 10241;  // bsline 0..10240
inline constexpr int kTslineSize = 102401; // tsline 0..102400
inline constexpr int kQlineSize = 100001;  // qline 0..100000
inline constexpr int kQrecSize = 3001;     // qrec 0..3000
inline constexpr int kInputLen = 10240;    // characters per read of the port

// Files of the program folder, as joined to its path.
namespace file
{
inline const QString captureLog = QStringLiteral("/110.txt");
inline const QString macRow = QStringLiteral("/macna.txt");
inline const QString macRowLock = QStringLiteral("/macna.lock");
inline const QString macReport = QStringLiteral("/macnamac.txt");
inline const QString macSent = QStringLiteral("/macsent.txt");
inline const QString macSkipped = QStringLiteral("/macskipped.txt");
inline const QString benchIdentity = QStringLiteral("/benchterm-id.txt");
inline const QString macList = QStringLiteral("\\MACautro.txt");
inline const QString macRecords = QStringLiteral("\\betweenp.txt");
inline const QString macFields = QStringLiteral("\\betweenpq.txt");
inline const QString biosScript = QStringLiteral("/BIOS.txt");
inline const QString osScript = QStringLiteral("/OS.txt");
inline const QString testConfig = QStringLiteral("/test.txt");
inline const QString eraseScript = QStringLiteral("/erase.txt");
inline const QString viewPicture = QStringLiteral("/top.jpg");
inline const QString backgroundPicture = QStringLiteral("\\top1.jpg");
inline const QString settings = QStringLiteral("/benchterm.ini"); // ports, factory registry
} // namespace file

} // namespace bt
