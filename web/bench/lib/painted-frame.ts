/** The time from the next frame's start to the moment after it was painted. */
export const painted_frame = () =>
  new Promise<number>((r) =>
    requestAnimationFrame(() => {
      const f0 = performance.now();
      setTimeout(() => r(performance.now() - f0), 0);
    }),
  );
