; SPDX-License-Identifier: MIT
; The game's installer for Windows (NSIS 3, 64-bit, Unicode). It installs for
; the player who runs it, with no administrator rights: the game's folder
; under %LOCALAPPDATA%\Programs, a Start-menu shortcut, and the entry of
; Settings' "Installed apps". Its uninstaller removes exactly those again.
; Built by cmake/windows-package.cmake, which defines:
;   VERSION  ID  PUBLISHER  ICON  FILES (the .nsh listing the folder's files)
;   SIZE_KB (the installed folder's size)  OUT (the installer's path)
; There is no licence page: the game's licence asks for no agreement, and
; the licences of everything shipped are installed with it, in licences\.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS Win10

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include Win\COM.nsh
!include Win\Propkey.nsh
!include ${FILES}

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${ID}"
!define UNINSTALLER "Uninstall ZELVIK.exe"

Name "ZELVIK"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\ZELVIK"
; installed over, the game stays where it was
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "ZELVIK ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey ProductName "ZELVIK"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "ZELVIK ${VERSION} setup"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey LegalCopyright "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\ZELVIK.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ZELVIK"
!define MUI_WELCOMEPAGE_TEXT "Setup will install ZELVIK ${VERSION} for you, in your own folders: no administrator is asked for.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A game running from the folder keeps its files from being replaced or
; removed: while Windows runs a program, its file cannot be opened for
; writing. The player is asked to close it; a silent run fails instead,
; with status 2 and a line on its standard error.
!macro WaitForGame UN
Function ${UN}WaitForGame
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\ZELVIK.exe"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\ZELVIK.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      Return
    ${EndIf}
    ${If} ${Silent}
      System::Call 'kernel32::GetStdHandle(i -12) p.r1'
      StrCpy $2 "ZELVIK is running from $INSTDIR: close it, then try again.$\r$\n"
      System::Call 'kernel32::lstrlenA(m r2) i.r3'
      System::Call 'kernel32::WriteFile(p r1, m r2, i r3, *i 0, p 0)'
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "ZELVIK is running. Close it, then choose Retry." IDRETRY +2
    Quit
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitForGame ""
!insertmacro WaitForGame "un."

; The Start-menu shortcut, with the game's icon and the application ID the
; game gives its process, so that the task bar groups the running game with
; the shortcut it was started from.
Function MakeShortcut
  !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r0 ""
  ${If} $0 P<> 0
    ${IShellLink::SetPath} $0 '("$INSTDIR\ZELVIK.exe")'
    ${IShellLink::SetWorkingDirectory} $0 '("$INSTDIR")'
    ${IShellLink::SetIconLocation} $0 '("$INSTDIR\ZELVIK.exe", 0)'
    ${IShellLink::SetDescription} $0 '("${DESCRIPTION}")'
    ${IUnknown::QueryInterface} $0 '("${IID_IPropertyStore}", .r1)'
    ${If} $1 P<> 0
      System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID}) p.r2'
      System::Call '*${SYSSTRUCT_PROPVARIANT}(${VT_LPWSTR},,w "${ID}") p.r3'
      ${IPropertyStore::SetValue} $1 '($2, $3)'
      ${IPropertyStore::Commit} $1 ""
      System::Free $2
      System::Free $3
      ${IUnknown::Release} $1 ""
    ${EndIf}
    ${IUnknown::QueryInterface} $0 '("${IID_IPersistFile}", .r1)'
    ${If} $1 P<> 0
      ${IPersistFile::Save} $1 '("$SMPROGRAMS\ZELVIK.lnk", 1)'
      ${IUnknown::Release} $1 ""
    ${EndIf}
    ${IUnknown::Release} $0 ""
  ${EndIf}
FunctionEnd

Function .onInit
  SetShellVarContext current
FunctionEnd

; Each folder the install makes, the game's own and those above it that were
; not there, innermost first: the uninstaller removes each of them once it
; is empty, and none that was there before. Kept in the entry of "Installed
; apps", as CreatedFolder0, CreatedFolder1 and so on.
Function NoteCreatedFolders
  StrCpy $0 "$INSTDIR"
  StrCpy $1 0
  ${Do}
    ${If} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "CreatedFolder$1" "$0"
    IntOp $1 $1 + 1
    ${GetParent} "$0" $0
  ${LoopUntil} "$0" == ""
FunctionEnd

Function un.onInit
  SetShellVarContext current
  ; The copy an uninstaller run in place leaves (/FOLDERS=): once that one
  ; has ended and its file can go, removes it and the folders, then goes
  ; itself at the next start, with its temporary folder.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/FOLDERS=" $R0
  ${IfNot} ${Errors}
    ${For} $1 1 600
      Delete "$INSTDIR\${UNINSTALLER}"
      ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
        ${Break}
      ${EndIf}
      Sleep 50
    ${Next}
    Call un.RemoveFolders
    Delete /REBOOTOK "$EXEPATH"
    RMDir /REBOOTOK "$EXEDIR"
    Quit
  ${EndIf}
FunctionEnd

Section "ZELVIK"
  Call WaitForGame
  ; a version installed before is removed first, by its own uninstaller run
  ; in place, which leaves itself for this one to replace
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    ExecWait '"$INSTDIR\${UNINSTALLER}" /S /OVER _?=$INSTDIR' $0
    ${If} $0 <> 0
      SetErrorLevel 2
      Abort "The version installed in $INSTDIR could not be removed."
    ${EndIf}
  ${EndIf}
  Call NoteCreatedFolders
  !insertmacro ZelvikInstallFiles
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  Call MakeShortcut

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZELVIK"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ZELVIK.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  ; Run in place (_?=), not from a copy that NSIS would start and leave
  ; running: so the caller, a script or a package tool, gets the uninstall's
  ; own status.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes each folder of the list in $R0 ('|' between them), in its order,
; where it is empty.
Function un.RemoveFolders
  StrCpy $R1 ""
  StrCpy $R2 0
  ${Do}
    StrCpy $R3 "$R0" 1 $R2
    ${If} "$R3" == "|"
    ${OrIf} "$R3" == ""
      ${If} "$R1" != ""
        RMDir "$R1"
      ${EndIf}
      StrCpy $R1 ""
      ${If} "$R3" == ""
        ${Break}
      ${EndIf}
    ${Else}
      StrCpy $R1 "$R1$R3"
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
FunctionEnd

Section "Uninstall"
  Call un.WaitForGame
  ; Removed for an install over it (/OVER, as the installer runs it): its
  ; own file, which the new one replaces, and the entry, which keeps the
  ; folders the first install made, stay.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/OVER" $1
  ${IfNot} ${Errors}
    !insertmacro ZelvikRemoveFiles
    Return
  ${EndIf}
  Delete "$SMPROGRAMS\ZELVIK.lnk"
  !insertmacro ZelvikRemoveFiles
  ; The folders that go once empty (what the player put in one keeps it):
  ; the game's, then each above it that the install made.
  StrCpy $R0 "$INSTDIR"
  StrCpy $2 0
  ${Do}
    ReadRegStr $3 HKCU "${UNINSTALL_KEY}" "CreatedFolder$2"
    ${If} "$3" == ""
      ${Break}
    ${EndIf}
    ${If} "$3" != "$INSTDIR"
      StrCpy $R0 "$R0|$3"
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${If} "$EXEDIR" == "$INSTDIR"
    ; Run in place (_?=, as the entry's QuietUninstallString runs it, so
    ; that its status is the uninstall's), it cannot delete its own file
    ; while it runs, nor move it (Wine refuses to): a copy of it in a
    ; temporary folder waits for it to end, then removes that file and the
    ; folders.
    GetTempFileName $1
    Delete "$1"
    CreateDirectory "$1"
    CopyFiles /SILENT "$EXEPATH" "$1\${UNINSTALLER}"
    Exec '"$1\${UNINSTALLER}" /S /FOLDERS="$R0" _?=$INSTDIR'
  ${Else}
    Delete "$INSTDIR\${UNINSTALLER}"
    Call un.RemoveFolders
    ; Run as NSIS runs an uninstaller, from a copy of itself in a temporary
    ; folder, which Windows removes at the next start.
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
SectionEnd
