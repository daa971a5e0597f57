// Start-up and memory of one contender run.
//
// Method, the same for all three contenders: the wall time right before the program is spawned
// is the start; the page's own performance.timeOrigin + loadEventEnd (navigation timing, on the
// same wall clock) is the end. The page is read only after it has loaded, through a debugging
// channel attached after the fact, so nothing drives or slows the start-up itself. Memory is
// sampled from /proc/PID/smaps_rollup over the whole process tree before that channel attaches.
import { PAGE_STATE } from "./page-readers.mjs";
import { memoryOf, processTree, sleep, stop, wallNow } from "./processes.mjs";

const LOAD_TIMEOUT_MS = 45000;

export async function measureRun(contender, profile, { readAtMs, sampleMemory }) {
  const { handle, attach, marker } = await contender.start(profile);
  let reader = null;
  try {
    const waitUntil = handle.startedAt + readAtMs;
    while (wallNow() < waitUntil) {
      if (handle.exited) throw new Error(`${contender.key} ended early: ${handle.log().slice(-500)}`);
      await sleep(Math.min(100, waitUntil - wallNow()));
    }
    let memory = sampleMemory ? memoryOf(processTree(handle.pid, marker)) : null;
    let sampledAt = wallNow();
    reader = await attach();
    let state = await reader.evaluate(PAGE_STATE);
    const deadline = Date.now() + LOAD_TIMEOUT_MS;
    while (state.loadEventEnd === null && Date.now() < deadline) {
      await sleep(100);
      state = await reader.evaluate(PAGE_STATE);
    }
    if (state.loadEventEnd === null) throw new Error(`${contender.key}: no load event in ${LOAD_TIMEOUT_MS} ms`);
    let lateSample = false;
    if (sampleMemory && sampledAt - state.loadEventEnd < 1500) {
      // Sampled too soon after the load: settle and sample again (with the reader attached).
      lateSample = true;
      await sleep(Math.max(0, state.loadEventEnd + 2500 - wallNow()));
      memory = memoryOf(processTree(handle.pid, marker));
      sampledAt = wallNow();
      state = await reader.evaluate(PAGE_STATE);
    }
    return {
      ok: true,
      href: state.href,
      startupMs: state.loadEventEnd - handle.startedAt,
      navigationStartMs: state.timeOrigin - handle.startedAt,
      memory,
      sampledAfterLoadMs: sampledAt - state.loadEventEnd,
      lateSample,
      musicPlaying: state.audioPaused === false && state.audioTime > 0,
      audio: { paused: state.audioPaused, time: state.audioTime, error: state.audioError },
    };
  } catch (error) {
    return { ok: false, error: String(error?.message ?? error) };
  } finally {
    await reader?.close().catch(() => {});
    await stop(handle, marker);
  }
}
