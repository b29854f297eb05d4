import type { EnvCheck } from '../backend';

// The diagnostics report as `tools_action diagnose` answers it; every field may be missing
// from an older or damaged answer, so the pages read each one defensively.
export interface DiagnosticsReport {
  checks?: EnvCheck[];
  ok?: boolean;
  suggestion?: string | null;
  installer?: string;
  installer_kind?: string;
  signature_status?: string;
  task_source?: string | null;
  account?: string;
  provisioning?: string;
  provisioned_version?: string | null;
  installed_version?: string | null;
  os?: string;
  architecture?: string;
  history?: { last_scope?: string | null; last_failure?: { stage?: string; code?: string } | null } | null;
}
