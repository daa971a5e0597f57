// The benchmark's view of the shared process helpers (tests/lib/processes.mjs): a launched
// contender is a handle with its start time, whether it has exited and its log.
import { hasExited, startProcess, stopProcess } from "../../tests/lib/processes.mjs";

export {
  childrenOf,
  freePort,
  isAlive,
  memoryOf,
  processTree,
  sleep,
  startVirtualDisplay,
  stopAllNow,
  waitForPort,
  wallNow,
} from "../../tests/lib/processes.mjs";

// Starts a program in a process group of its own; `startedAt` is the wall time taken right
// before the spawn, the start reference used for every contender alike. `extraFds` become the
// child's descriptors 3, 4, ...
export function launch(command, args, { env, extraFds = [] } = {}) {
  const child = startProcess(command, args, { env, extraFds });
  return {
    child,
    pid: child.pid,
    startedAt: child.startedAt,
    get exited() {
      return hasExited(child);
    },
    log: () => child.output,
  };
}

// Ends a launched program: its process group, then any descendant left over, by id.
export async function stop(handle, marker) {
  if (handle) await stopProcess(handle.child, marker);
}
