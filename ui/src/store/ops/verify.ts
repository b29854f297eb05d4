import { normalizeError, type VerifiedPackage } from '../../backend';
import type { InstallerStore } from '../InstallerStore';
import { needsVersionReview, packageRejectCodes } from '../rules';
import { idleDownload, type VerifyScreen } from '../types';

export async function verify(s: InstallerStore): Promise<void> {
  const st = s.getSnapshot();
  const screen = st.screen;
  const fromHere = screen.step === 'download' || (screen.step === 'error' && screen.source === 'verify');
  if (!fromHere || st.download.status !== 'complete') return;
  if (st.verified) {
    s.show({ step: 'verify', checking: false });
    return;
  }
  const checking: VerifyScreen = { step: 'verify', checking: true };
  s.show(checking);
  let verified: VerifiedPackage;
  try {
    verified = await s.call<VerifiedPackage>('verify_package', { mode: st.mode, arch: st.targetArch });
  } catch (error) {
    if (s.getSnapshot().screen === checking) verificationFailed(s, error);
    return;
  }
  if (s.getSnapshot().screen !== checking) return;
  const now = s.getSnapshot();
  const quick = now.mode === 'quick';
  const review = quick && needsVersionReview({ ...now, verified });
  s.expectedUpdate = quick && !review && now.app?.registered_version ? verified.version : undefined;
  s.patch({ verified, mode: review ? 'guided' : now.mode });
  s.show({ step: 'verify', checking: false });
  // A one-click run goes on without a click.
  if (s.getSnapshot().mode === 'quick') await s.install();
}

function verificationFailed(s: InstallerStore, error: unknown): void {
  const failure = normalizeError(error, 'VERIFY_FAILED');
  if (s.getSnapshot().mode === 'quick') s.patch({ mode: 'guided' });
  if (packageRejectCodes.includes(failure.code)) s.fail(failure, 'verify', () => s.redownload(), 'VERIFY_FAILED', 'redownload');
  else s.fail(failure, 'verify', () => s.verify(), 'VERIFY_FAILED', 'reverify');
}

// The file itself was condemned: delete this architecture's cache and fetch it again.
export async function redownload(s: InstallerStore): Promise<void> {
  const st = s.getSnapshot();
  s.show({ step: 'download' });
  s.patch({ download: { ...idleDownload, status: 'connecting' } });
  try {
    await s.call('discard_package', { mode: st.mode, arch: st.targetArch });
  } catch (error) {
    s.patch({ download: idleDownload });
    s.fail(error, 'verify', () => s.redownload(), 'CACHE_ERROR', 'redownload');
    return;
  }
  s.patch({ download: idleDownload });
  await s.startDownload();
}
