/*
 * Holds the script text for a self-update, whose environment selects how far it goes. With
 * QN_UPDATE_NEW empty, it only checks the old copy's signature. With a new path it compares
 * digests, signers, product names and versions, then stops unless QN_UPDATE_APPLY is 'yes'. In
 * that case it waits up to 30 seconds for the process in QN_UPDATE_PID and repeats the comparison,
 * because either file may have changed during the wait. Only then does it swap the files. For
 * target 1.2.3 it accepts the file versions 1.2.3 and 1.2.3.0.
 */
#include "upkeep/handover_script.hpp"

namespace qn::upkeep {
namespace {

// Get-FileHash writes upper-case hex and the assistant lower case: every comparison here
// ignores case (PowerShell's -ne and -eq do).
constexpr std::string_view k_script = R"ps(# Embedded at build time. The caller invokes Invoke-PortableUpdate after loading these functions.
function Assert-Signed([string]$Path) {
  $signature = Get-AuthenticodeSignature -LiteralPath $Path
  if ($signature.Status -ne 'Valid' -or -not $signature.SignerCertificate) { throw 'Invalid signature' }
  return $signature.SignerCertificate.Thumbprint
}

function Assert-FileDigest([string]$Path, [string]$Expected) {
  if ([string]::IsNullOrEmpty($Expected)) { throw 'Hash mismatch' }
  $actual = (Get-FileHash -LiteralPath $Path -Algorithm SHA256).Hash
  if ($actual -ne $Expected) { throw 'Hash mismatch' }
}

function Assert-Update([string]$Old, [string]$New) {
  Assert-FileDigest $Old $env:QN_UPDATE_ORIGINAL_HASH
  $oldSigner = Assert-Signed $Old
  $newSigner = Assert-Signed $New
  if ($oldSigner -ne $newSigner) { throw 'Signer mismatch' }
  Assert-FileDigest $New $env:QN_UPDATE_HASH
  $oldInfo = (Get-Item -LiteralPath $Old).VersionInfo
  $newInfo = (Get-Item -LiteralPath $New).VersionInfo
  if ([string]::IsNullOrEmpty($oldInfo.ProductName) -or $oldInfo.ProductName -ne $newInfo.ProductName) { throw 'Product mismatch' }
  $target = $env:QN_UPDATE_VERSION
  if ($newInfo.FileVersion -ne $target -and $newInfo.FileVersion -ne ($target + '.0')) { throw 'Version mismatch' }
}

function Start-UpdatedInstaller([string]$Path) {
  $token = [guid]::NewGuid().ToString('N')
  $ready = New-Object System.Threading.EventWaitHandle($false, [System.Threading.EventResetMode]::ManualReset, ('Local\Quillon-Installer-' + $token))
  try {
    $start = New-Object System.Diagnostics.ProcessStartInfo
    $start.FileName = $Path
    $start.UseShellExecute = $false
    $start.EnvironmentVariables['QN_INSTALLER_READY'] = $token
    $process = [System.Diagnostics.Process]::Start($start)
    $watch = [System.Diagnostics.Stopwatch]::StartNew()
    while (-not $ready.WaitOne(200)) {
      if ($process.HasExited) {
        if ($ready.WaitOne(0)) { return 'confirmed' }
        throw 'Installer exited before the UI was ready'
      }
      if ($watch.Elapsed.TotalSeconds -ge 45) { return 'unconfirmed' }
    }
    return 'confirmed'
  } finally {
    $ready.Dispose()
  }
}

function Install-Replacement([string]$Old, [string]$New) {
  $backup = Join-Path (Split-Path -Parent $New) 'previous.exe'
  if (Test-Path -LiteralPath $backup) { throw 'Backup already exists' }
  Assert-Update $Old $New
  [IO.File]::Replace($New, $Old, $backup)
  try {
    Assert-FileDigest $Old $env:QN_UPDATE_HASH
    $outcome = Start-UpdatedInstaller $Old
  } catch {
    $failure = $_
    Assert-FileDigest $backup $env:QN_UPDATE_ORIGINAL_HASH
    Assert-Signed $backup | Out-Null
    [IO.File]::Replace($backup, $Old, $New)
    Assert-FileDigest $Old $env:QN_UPDATE_ORIGINAL_HASH
    Start-Process -FilePath $Old -ArgumentList '--update-rolled-back'
    throw $failure
  }
  if ($outcome -eq 'unconfirmed') { throw 'Startup unconfirmed. Backup retained.' }
}

function Invoke-PortableUpdate {
  $ErrorActionPreference = 'Stop'
  $old = $env:QN_UPDATE_OLD
  $new = $env:QN_UPDATE_NEW
  if ([string]::IsNullOrEmpty($new)) {
    Assert-Signed $old | Out-Null
    return
  }
  Assert-Update $old $new
  if ($env:QN_UPDATE_APPLY -ne 'yes') { return }
  $installer = Get-Process -Id ([int]$env:QN_UPDATE_PID) -ErrorAction SilentlyContinue
  if ($installer -and -not $installer.WaitForExit(30000)) { throw 'Installer is still running' }
  Install-Replacement $old $new
}

Invoke-PortableUpdate)ps";

}  // namespace

std::string_view handover_script() { return k_script; }

}  // namespace qn::upkeep
