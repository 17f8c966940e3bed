; The Windows installer of benchterm (makensis, from scripts/windows-installer.sh).
; Defines: VERSION, SRCDIR (the program folder to install), FILES (an include file that lists
; its files: File lines for the install, Delete lines for the uninstall), OUTFILE.
; A 64-bit installer: the 32-bit default runs under a 64-bit-only Wine, exits 0 and installs
; nothing.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

Name "benchterm ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\benchterm"
InstallDirRegKey HKLM "Software\benchterm" "InstallDir"
RequestExecutionLevel admin
BrandingText "benchterm ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\benchterm"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "benchterm"
  SetShellVarContext all
  !define INSTALL_FILES
  !include "${FILES}"
  !undef INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\benchterm"
  CreateShortcut "$SMPROGRAMS\benchterm\benchterm.lnk" "$INSTDIR\benchterm.exe"
  CreateShortcut "$SMPROGRAMS\benchterm\操作手册.lnk" "$INSTDIR\guide\index.html"
  CreateShortcut "$SMPROGRAMS\benchterm\卸载 benchterm.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\benchterm" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "benchterm"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The benchterm developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\benchterm.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there is removed: an operator's files (scripts, MAC lists,
; reports) kept in the program's folder stay, and so does the folder then.
Section "Uninstall"
  SetShellVarContext all
  !define UNINSTALL_FILES
  !include "${FILES}"
  !undef UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\benchterm\benchterm.lnk"
  Delete "$SMPROGRAMS\benchterm\操作手册.lnk"
  Delete "$SMPROGRAMS\benchterm\卸载 benchterm.lnk"
  RMDir "$SMPROGRAMS\benchterm"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\benchterm"
SectionEnd
