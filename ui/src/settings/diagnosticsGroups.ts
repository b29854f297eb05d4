import type { EnvCheck } from '../backend';
import type { DiagnosticsReport } from './report';

export interface CheckGroups {
  failed: EnvCheck[];
  warnings: EnvCheck[];
  passed: EnvCheck[];
}

export function groupChecks(report: DiagnosticsReport | null): CheckGroups {
  const checks = report?.checks ?? [];
  return {
    failed: checks.filter((check) => check.status === 'fail'),
    warnings: checks.filter((check) => check.status === 'warn'),
    passed: checks.filter((check) => check.status === 'ok'),
  };
}

// An error, a report that says so or any failed item blocks; warnings alone do not.
export function isBlocked(error: string, report: DiagnosticsReport | null, groups: CheckGroups): boolean {
  return error !== '' || report?.ok === false || groups.failed.length > 0;
}
