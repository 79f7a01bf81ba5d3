; The Orvik Hub installer (Inno Setup 6.3 or later).
;
;   iscc /DStageDir=C:\path\to\stage installer\windows\orvik-hub.iss
;
; StageDir is the staging folder: `cmake --install build\release --prefix stage` followed
; by windeployqt (see README, "Building on Windows"). The version is read from the version
; block of the OrvikHub.exe packed here, so the installer can never disagree with it.

#ifndef StageDir
  #error Pass the staging folder: iscc /DStageDir=<folder> orvik-hub.iss
#endif

#define HubExe "OrvikHub.exe"
#define HubExePath AddBackslash(StageDir) + HubExe
#define ProductVersion GetStringFileInfo(HubExePath, "ProductVersion")
#if ProductVersion == ""
  #error No ProductVersion in the version block of OrvikHub.exe
#endif
; The build number after "+" is not part of the version the hub compares.
#define PlusAt Pos("+", ProductVersion)
#if PlusAt > 0
  #define AppVersion Copy(ProductVersion, 1, PlusAt - 1)
#else
  #define AppVersion ProductVersion
#endif

; The shortcut's identity: the toast notifications are shown under this application user
; model id, and a click on one starts the hub through this activator class.
#define AppUserModelId "Orvik.OrvikHub"
#define ToastActivatorClsid "D9B4B785-6369-421B-82CD-B7618D41583D"

[Setup]
; Never change the AppId: the hub finds its own installation, for its self-update, under
; the uninstall entry "{AppId}_is1" (the catalog's appId of the product "hub").
AppId={{F4B8C2A7-9E31-4D6F-B05A-7C3E1D9A2B64}
AppName=Orvik Hub
AppVersion={#AppVersion}
AppVerName=Orvik Hub {#AppVersion}
AppPublisher=Orvik
VersionInfoVersion={#GetVersionNumbersString(HubExePath)}
VersionInfoProductVersion={#GetVersionNumbersString(HubExePath)}
; Per user into the local programs folder by default; /ALLUSERS or the dialog installs for
; everyone, and the hub's own update passes /CURRENTUSER.
PrivilegesRequired=lowest
PrivilegesRequiredOverridesAllowed=commandline dialog
DefaultDirName={autopf}\Orvik Hub
DefaultGroupName=Orvik Hub
DisableProgramGroupPage=yes
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
; The Restart Manager closes a running hub before its files are replaced and, with
; /RESTARTAPPLICATIONS, reopens what it closed.
CloseApplications=yes
RestartApplications=yes
UninstallDisplayIcon={app}\{#HubExe}
UninstallDisplayName=Orvik Hub
SetupIconFile=..\..\assets\app.ico
OutputBaseFilename=OrvikHub-{#AppVersion}-setup
Compression=lzma2
SolidCompression=yes
WizardStyle=modern

[Languages]
Name: "ru"; MessagesFile: "compiler:Languages\Russian.isl"
Name: "en"; MessagesFile: "compiler:Default.isl"

[Files]
Source: "{#StageDir}\*"; DestDir: "{app}"; Excludes: "*.pdb,*.ilk,*.exp,*.lib"; \
  Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{autoprograms}\Orvik Hub"; Filename: "{app}\{#HubExe}"; \
  AppUserModelID: "{#AppUserModelId}"; AppUserModelToastActivatorCLSID: "{#ToastActivatorClsid}"

[Run]
Filename: "{app}\{#HubExe}"; Description: "{cm:LaunchProgram,Orvik Hub}"; \
  Flags: nowait postinstall skipifsilent
; The hub exits before its own update replaces it, often before the Restart Manager looks
; for it: a silent update asked to restart applications starts it again here.
Filename: "{app}\{#HubExe}"; Flags: nowait runasoriginaluser; Check: RestartRequested

[Code]
function RestartRequested: Boolean;
var
  I: Integer;
begin
  Result := False;
  if not WizardSilent then
    Exit;
  for I := 1 to ParamCount do
    if CompareText(ParamStr(I), '/RESTARTAPPLICATIONS') = 0 then
      Result := True;
end;

// What the hub itself wrote for the user goes with it: the "start with Windows" value and
// the toast registration (the AUMID's key and the activator class).
procedure CurUninstallStepChanged(CurUninstallStep: TUninstallStep);
begin
  if CurUninstallStep <> usPostUninstall then
    Exit;
  RegDeleteValue(HKCU, 'Software\Microsoft\Windows\CurrentVersion\Run', 'OrvikHub');
  RegDeleteKeyIncludingSubkeys(HKCU, 'Software\Classes\AppUserModelId\{#AppUserModelId}');
  RegDeleteKeyIncludingSubkeys(HKCU, 'Software\Classes\CLSID\{' + '{#ToastActivatorClsid}' + '}');
end;
