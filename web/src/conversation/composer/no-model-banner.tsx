import { useStoreSelector } from '../../store/hooks';

/** Shown while online with no model endpoint at all: nothing can start until one is connected. */
export function NoModelBanner() {
  const show = useStoreSelector((s) => s.status === 'online' && s.endpoints.length === 0);
  if (!show) return null;
  return (
    <section className="no-model-banner" aria-labelledby="no-model-title">
      <h2 id="no-model-title">First, connect a model</h2>
      <p>
        Vantrel needs a model to do the work: your Claude subscription or API key, ChatGPT, or a model server on this machine
        (Ollama, LM Studio…). Until one is connected, tasks cannot start.
      </p>
      <p className="no-model-banner__links">
        <a href="#/settings/claude">Connect Claude</a>
        <a href="#/settings/endpoints">Add a local model</a>
        <a href="#/setup">Open the setup guide</a>
      </p>
    </section>
  );
}
