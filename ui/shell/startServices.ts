// What the root starts besides the data layer, kept in one place: the automatic backup, started
// once the databases are open, and the one-time update check made after unlocking. Neither exists
// yet: until the backup starter lands `startBackgroundServices` starts nothing, and until the update
// check lands `UPDATE_CHECK` is null and the root makes no check.

export type UpdateCheckResult = { status: "available"; version: string } | { status: string };

export type UpdateCheck = () => Promise<UpdateCheckResult>;

export const UPDATE_CHECK: UpdateCheck | null = null;

// Returns at once; never fails towards the root.
export function startBackgroundServices(): void {}
