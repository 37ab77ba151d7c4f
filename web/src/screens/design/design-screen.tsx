import { DesignList } from './design-list';
import { DesignWorkspace } from './design-workspace';
import './design.css';

export function DesignScreen({ design }: { design: string | null }) {
  return design ? <DesignWorkspace key={design} id={design} /> : <DesignList />;
}
