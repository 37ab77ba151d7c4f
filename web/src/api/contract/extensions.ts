import { z } from 'zod';
import { mcpServerSchema } from '../records/projects';
import { op } from './operation';

export const extensionsOperations = {
  listMcpServers: op({
    method: 'GET',
    path: '/mcp/servers',
    summary:
      'MCP servers a repo\'s tasks get: attached with Vantrel, from extensions, and the repo\'s approved .mcp.json',
    query: z.object({ repo: z.string().min(1).optional() }),
    response: z.object({ servers: z.array(mcpServerSchema) }),
  }),
} as const;
