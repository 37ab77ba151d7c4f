// Written-out replies for operations that need no logic of their own but
// read better than a minimal value. Every one is still checked against its
// reply schema when it is sent.
export function createFixtures({ world }) {
  const settings = () => world.data.settings ?? { preset: world.data.preset, workers: { parallel: world.data.slots } };
  return {
    imageStatus: () => ({
      phase: 'ready', auto: true, version: 'standin-1', bytesDone: 0, bytesTotal: 0, detail: 'Images are ready',
      error: null, nextRetryAt: null, missing: [],
    }),
    listWindows: () => ({ windows: [], parkedTasks: 0 }),
    listQualifications: () => ({ qualifications: [] }),
    listRoster: () => ({ workers: [], types: [], problems: [] }),
    getSettings: () => ({ current: settings(), saved: settings(), restartRequired: false, quietHours: [] }),
    saveSettings: ({ body }) => {
      world.data.settings = { ...settings(), ...body };
      world.changed();
      return { current: settings(), saved: world.data.settings, restartRequired: true, quietHours: [] };
    },
    listChatModels: () => ({
      models: world.data.endpoints.flatMap((e) => (e.health?.models ?? []).map((model) => ({
        ref: `${e.name}:${model}`, name: model, kind: 'local', line: `${model} on ${e.name}`, seesImages: false,
        streams: true, contextTokens: 32768,
      }))),
    }),
  };
}
