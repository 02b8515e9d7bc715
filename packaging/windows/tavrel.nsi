; Tavrel's Windows installer (NSIS 3): Tavrel.exe, TavrelSim.exe and the
; recording viewer TavrelView.exe into Program Files, a Start-menu folder
; whose shortcuts start in the user's Documents folder (where Tavrel makes
; its data folder; Program Files is not the user's to write), an
; uninstaller registered in
; Add/Remove Programs. The machine's key for the controller's state data is
; made writable for users, since Tavrel runs as a standard user.
; Uninstalling removes what was installed and leaves the user's data
; folders and the settings in the registry.
;
; makensis -DVERSION=6.11.2 -DBANNER=6.11r02 -DSTAGE=<folder with the files>
;          -DICON=<tavrel.ico> -DOUTFILE=<installer.exe> tavrel.nsi

Unicode true
; A 64-bit installer for 64-bit programs: it sees the 64-bit Program Files
; and registry as they are (and runs where no 32-bit layer is installed).
Target amd64-unicode
!include MUI2.nsh
!include x64.nsh
!include LogicLib.nsh

!define PRODUCT "Tavrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrel"
!define STATE_KEY "SOFTWARE\Brevant\Pondra\Tavrel"

Name "${PRODUCT} ${BANNER}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${BANNER}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "Brevant"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 Brevant"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${BANNER} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${BANNER}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${BANNER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${BANNER}, the diagnostic terminal for Pondra weighing controllers, its controller simulator and its recording viewer.$\r$\n$\r$\nAfterwards start it from the Start menu (it shows the serial ports present) or from a command prompt:$\r$\n$\r$\n    Tavrel.exe 3$\r$\n$\r$\nwhere 3 is the COM port of the controller. Tavrel keeps its files in the folder Tavrel inside the folder it starts in: Documents for the Start-menu shortcuts."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the README"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows."
    Abort
  ${EndIf}
  SetRegView 64
  ; Shortcuts for every user of the machine, as the programs are.
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The state-data key: made when missing, and given an access list that lets
; every user read and write it (administrators and the system keep full
; control). Tavrel itself reports a write that is still refused.
Function PrepareStateKey
  ; HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS | KEY_WOW64_64KEY
  System::Call 'advapi32::RegCreateKeyExW(p 0x80000002, w "${STATE_KEY}", i 0, p 0, i 0, i 0xF013F, p 0, *p .r2, p 0) i .r0'
  ${If} $0 != 0
    DetailPrint "Cannot make HKLM\${STATE_KEY} (error $0)"
    Return
  ${EndIf}
  ; SY and BA full control, BU (users) read and write (0x2001F), inherited.
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)(A;OICI;0x2001F;;;BU)", i 1, *p .r1, p 0) i .r0'
  ${If} $0 != 0
    ; DACL_SECURITY_INFORMATION
    System::Call 'advapi32::RegSetKeySecurity(p r2, i 4, p r1) i .r0'
    ${If} $0 != 0
      DetailPrint "Cannot let users write HKLM\${STATE_KEY} (error $0)"
    ${Else}
      DetailPrint "Users may write HKLM\${STATE_KEY}"
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r1)'
  ${EndIf}
  System::Call 'advapi32::RegCloseKey(p r2)'
FunctionEnd

Section "Tavrel" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\Tavrel.exe"
  File "${STAGE}\TavrelSim.exe"
  File "${STAGE}\TavrelView.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\START-HERE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  ; A shortcut's working folder is $OUTDIR. The shortcuts are every user's:
  ; the folder names the user who starts them, through a variable that the
  ; shell expands then (StrCpy, not SetOutPath, which would make a folder of
  ; that name now).
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tavrel (help and serial ports).lnk" "$INSTDIR\Tavrel.exe" "/L" "$INSTDIR\Tavrel.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tavrel controller simulator.lnk" "$SYSDIR\cmd.exe" '/k "$INSTDIR\TavrelSim.exe" --help' "$INSTDIR\TavrelSim.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Start here.lnk" "$INSTDIR\START-HERE.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\README.lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall Tavrel.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${BANNER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${BANNER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brevant"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tavrel.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  Call PrepareStateKey
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\Tavrel.exe"
  Delete "$INSTDIR\TavrelSim.exe"
  Delete "$INSTDIR\TavrelView.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\START-HERE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\Tavrel (help and serial ports).lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Tavrel controller simulator.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Start here.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\README.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall Tavrel.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The state data and the window positions stay: they are the user's.
SectionEnd
