// Start-up and memory of one contender run.
//
// Method, the same for all three contenders: the wall time right before the program is spawned
// is the start; the page's own performance.timeOrigin + loadEventEnd (navigation timing, on the
// same wall clock) is the end. The page is read through a debugging channel attached only once
// the load has most likely happened (`readAtMs` after the spawn: a multiple of the contender's
// unmeasured first run), so nothing drives the start-up; runs where the load came later than that
// are counted in the report.
//
// Memory: once the music plays (its currentTime advances) and one more second has passed, RSS
// and PSS from /proc/PID/smaps_rollup summed over the whole process tree.
//
// Timeline (the app, given `tracePath`): its start-up milestones, see timeline.mjs.
import { PAGE_STATE } from "./page-readers.mjs";
import { memoryOf, processTree, sleep, stop, wallNow } from "./processes.mjs";
import { PAGE_TIMELINE, answerTimes, processStartsMs, rendererOf, timelineOf, traceFile } from "./timeline.mjs";

const LOAD_TIMEOUT_MS = 45000;
const MUSIC_TIMEOUT_MS = 15000;

const playing = (state) => state.audioPaused === false && state.audioTime > 0;

export async function measureRun(contender, profile, { sampleMemory, readAtMs, tracePath }) {
  const trace = tracePath ? traceFile(tracePath) : null;
  const { handle, attach, marker } = await contender.start(profile, {}, { trace });
  let reader = null;
  let traced = null;
  try {
    const attachAt = handle.startedAt + readAtMs;
    while (wallNow() < attachAt) {
      if (handle.exited) throw new Error(`${contender.key} ended early: ${handle.log().slice(-500)}`);
      await sleep(Math.min(100, attachAt - wallNow()));
    }
    const attachedAt = wallNow();
    reader = await attach().catch((error) => {
      throw new Error(`attaching to ${contender.key}: ${error?.message ?? error}`);
    });
    let state = await reader.evaluate(PAGE_STATE);
    const loadDeadline = Date.now() + LOAD_TIMEOUT_MS;
    while (state.loadEventEnd === null && Date.now() < loadDeadline) {
      await sleep(100);
      state = await reader.evaluate(PAGE_STATE);
    }
    if (state.loadEventEnd === null) throw new Error(`${contender.key}: no load event in ${LOAD_TIMEOUT_MS} ms`);
    const loadEventEnd = state.loadEventEnd;
    const page = await reader.evaluate(PAGE_TIMELINE);
    const processes = processStartsMs(handle.pid, processTree(handle.pid, marker));
    const musicDeadline = Date.now() + MUSIC_TIMEOUT_MS;
    while (!playing(state) && Date.now() < musicDeadline) {
      await sleep(100);
      state = await reader.evaluate(PAGE_STATE);
    }
    let memory = null;
    if (sampleMemory) {
      await sleep(1000);
      memory = memoryOf(processTree(handle.pid, marker));
      state = await reader.evaluate(PAGE_STATE);
    }
    // Playback runs at normal rate, so its start lies currentTime before the reading.
    const musicStartedAt = playing(state) ? state.now - state.audioTime * 1000 : null;
    if (trace) {
      traced = trace.read();
    }
    return {
      ok: true,
      readAtMs,
      href: state.href,
      startupMs: loadEventEnd - handle.startedAt,
      navigationStartMs: state.timeOrigin - handle.startedAt,
      loadedAfterAttach: loadEventEnd > attachedAt,
      memory,
      musicPlaying: playing(state),
      musicStartAfterLoadMs: musicStartedAt === null ? null : musicStartedAt - loadEventEnd,
      audio: { paused: state.audioPaused, time: state.audioTime, error: state.audioError },
      timeline: timelineOf({ startedAt: handle.startedAt, trace: traced ?? [], page, processes, musicStartedAt }),
      renderer: traced ? rendererOf(traced) : null,
      answerMs: traced ? answerTimes(traced) : null,
    };
  } catch (error) {
    const step = reader ? "reading the page" : "starting";
    return { ok: false, error: `${step}: ${String(error?.message ?? error)}` };
  } finally {
    await reader?.close().catch(() => {});
    await stop(handle, marker);
    if (trace && !traced) trace.read();
  }
}
