export { ApprovalCard, DecidedLine, type ApprovalCardProps } from './approval-card';
export { TaskBypassChip } from './bypass';
export { CARD_DECISION, focus_pending_card, focus_prompt_box, has_pending_card, PENDING_CARD, useHandOnFocus } from './card-focus';
export { decide_card, mark_recommended, question_options, question_text, type MarkedOption } from './card-model';
export { QuestionCard, type QuestionCardProps } from './question-card';
export { RaiseBudgetForm, type RaiseBudgetFormProps } from './raise-budget-form';
