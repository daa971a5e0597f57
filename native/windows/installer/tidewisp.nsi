; The Windows installer: a per-user install of tidewisp.exe (no administrator rights) with a
; Start-menu shortcut and an uninstaller registered for the current user. Built by makensis
; with /DVERSION=... /DEXE=... /DICON=... /DOUTFILE=... (see CMakeLists.txt beside it).
; Both the installer and the uninstaller run silently with /S.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "LogicLib.nsh"
!include "MUI2.nsh"

!define APP_NAME "Tidewisp"
!define PUBLISHER "Brookfold"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tidewisp"
!define RUNTIME_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"
; Where Edge's updater registers an installed WebView2 runtime, per channel (stable, beta,
; dev, canary), as the program itself looks for it.
!define CLIENT_STATE "SOFTWARE\Microsoft\EdgeUpdate\ClientState"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tidewisp.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; Sets $0 to 1 when any channel has a runtime registered in HKLM or HKCU (32-bit view).
Function FindWebView2Runtime
  SetRegView 32
  StrCpy $0 0
  ${ForEach} $1 0 7 + 1
    ${Select} $1
      ${Case} 0
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}" "EBWebView"
      ${Case} 1
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}" "EBWebView"
      ${Case} 2
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}" "EBWebView"
      ${Case} 3
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}" "EBWebView"
      ${Case} 4
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}" "EBWebView"
      ${Case} 5
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}" "EBWebView"
      ${Case} 6
        ReadRegStr $2 HKLM "${CLIENT_STATE}\{65C35B14-6C1D-4122-AC46-7148CC9D6497}" "EBWebView"
      ${Case} 7
        ReadRegStr $2 HKCU "${CLIENT_STATE}\{65C35B14-6C1D-4122-AC46-7148CC9D6497}" "EBWebView"
    ${EndSelect}
    ${If} $2 != ""
      StrCpy $0 1
      ${Break}
    ${EndIf}
  ${Next}
  SetRegView default
FunctionEnd

Section "Tidewisp"
  SetOutPath "$INSTDIR"
  File "/oname=tidewisp.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\tidewisp.exe" "" "$INSTDIR\tidewisp.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tidewisp.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The app cannot start without the runtime; say where it comes from and install anyway.
  Call FindWebView2Runtime
  ${If} $0 == 0
    DetailPrint "The Microsoft Edge WebView2 Runtime was not found: get it from ${RUNTIME_PAGE}"
    MessageBox MB_YESNO|MB_ICONINFORMATION \
      "${APP_NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nGet the Evergreen runtime from Microsoft's page:$\r$\n${RUNTIME_PAGE}$\r$\n$\r$\nOpen that page now?" \
      /SD IDNO IDNO done
    ExecShell "open" "${RUNTIME_PAGE}"
    done:
  ${EndIf}
SectionEnd

; Removes only what the installer put in place; the web view's profile folder
; (%LOCALAPPDATA%\com.brookfold.tidewisp) holds the user's data and stays.
Section "Uninstall"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$INSTDIR\tidewisp.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
