export { AddModelForm, type AddModelFormProps } from './add-model-form';
export { HardwareAdvice, type HardwareAdviceProps } from './hardware-advice';
export { ModelsScreen } from './models-screen';
export { OpenAIKeyForm } from './openai-key-form';
