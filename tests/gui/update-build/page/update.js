// Drives the updater through the shell's update endpoint as a user would:
// check, install what the check found, then restart. The page shows the
// status it reads, and the outcome of the check goes into the boot mark that
// the shell's page probe logs.
const root = document.documentElement;
const shown = document.getElementById('status');
const UPDATE = '/__vantrel/shell/update';
// Each wait is bounded, and ends well within the page probe's minute.
const POLLS = 200;

const pause = () => new Promise((resolve) => setTimeout(resolve, 200));

function describe(status) {
  const version = status.update ? status.update.version : 'none';
  const error = status.error ? status.error.kind : 'none';
  return `phase=${status.phase} current=${status.current} update=${version} error=${error}`
    + ` updatedFrom=${status.updatedFrom} enabled=${status.enabled} reason=${status.reason}`;
}

async function until(done) {
  let last = 'no answer';
  for (let i = 0; i < POLLS; i += 1) {
    const reply = await fetch(UPDATE);
    const status = await reply.json().catch(() => null);
    last = `${reply.status} ${JSON.stringify(status)}`;
    if (reply.ok && status) {
      shown.textContent = describe(status);
      if (done(status)) return status;
    }
    await pause();
  }
  throw new Error(`gave up waiting (last: ${last})`);
}

async function main() {
  await fetch(`${UPDATE}/check`, { method: 'POST' });
  // Updates that are off answer a check with the same status at once.
  const checked = await until(
    (s) => !s.enabled || (s.phase !== 'checking' && (s.lastChecked !== null || s.error !== null)),
  );
  root.dataset.vantrelBoot = describe(checked);
  if (checked.phase !== 'available') return;
  await fetch(`${UPDATE}/install`, { method: 'POST' });
  const installed = await until((s) => s.phase === 'installed' || s.error !== null);
  if (installed.phase !== 'installed') return;
  await fetch(`${UPDATE}/restart`, { method: 'POST' });
}

main().catch((error) => {
  shown.textContent = `failed: ${error}`;
  if (!root.dataset.vantrelBoot) root.dataset.vantrelBoot = `failed: ${error}`;
});
